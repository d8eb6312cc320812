#include "platform/gtk/gtk_desktop_appearance.hpp"

#include <cstring>
#include <string_view>
#include <utility>

#include "desktop/backend_decisions.hpp"

namespace halvardine::platform::gtk {
namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettingsInterface = "org.freedesktop.portal.Settings";
constexpr const char* kAppearanceNamespace = "org.freedesktop.appearance";
constexpr const char* kColorSchemeKey = "color-scheme";

// The colour scheme inside a portal value. ReadOne answers the value in one variant and
// the older Read in two, and a signal carries it in one; anything but an unsigned 32-bit
// number states no preference. The bus limits how deep variants nest, and so how deep
// this goes.
std::optional<std::uint32_t> colorSchemeOf(GVariant* value) {
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
        g_autoptr(GVariant) inner = g_variant_get_variant(value);
        return colorSchemeOf(inner);
    }
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) {
        return g_variant_get_uint32(value);
    }
    return std::nullopt;
}

// Finishes a portal call: its reply, which the caller owns, or null when it failed;
// `cancelled` tells that the owner is gone, and `unknownMethod` that the portal predates
// the method.
GVariant* finishCall(GObject* bus, GAsyncResult* result, bool& cancelled, bool& unknownMethod) {
    g_autoptr(GError) error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
    cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    unknownMethod = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD);
    return reply;
}

}  // namespace

DesktopAppearance::DesktopAppearance(GDBusConnection* sessionBus,
                                     std::function<void(desktop::Theme)> onRead)
    : onRead_(std::move(onRead)),
      settings_(takeRef(gtk_settings_get_default())),
      cancellable_(adoptRef(g_cancellable_new())) {
    g_signal_connect(settings_.get(), "notify::gtk-theme-name", G_CALLBACK(onGtkSetting), this);
    g_signal_connect(settings_.get(), "notify::gtk-application-prefer-dark-theme",
                     G_CALLBACK(onGtkSetting), this);
    decide();
    if (sessionBus == nullptr) {
        return;
    }
    bus_ = takeRef(sessionBus);
    // Subscribed before asking, so that no change between the two goes unseen. The bus
    // delivers only what the portal's current owner sends in the appearance namespace.
    subscription_ = g_dbus_connection_signal_subscribe(
        bus_.get(), kPortalName, kSettingsInterface, "SettingChanged", kPortalPath,
        kAppearanceNamespace, G_DBUS_SIGNAL_FLAGS_NONE, onSettingChanged, this, nullptr);
    askPortal("ReadOne", onReadOneAnswered);
}

DesktopAppearance::~DesktopAppearance() {
    // A cancelled call still finishes on the main loop, with G_IO_ERROR_CANCELLED (GTask
    // checks the cancellable before handing out a result), and then does not touch this.
    g_cancellable_cancel(cancellable_.get());
    if (bus_ != nullptr) {
        g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
    }
    g_signal_handlers_disconnect_by_data(settings_.get(), this);
}

void DesktopAppearance::decide() {
    // The desktop's own values are those under this application's writes.
    applying_ = true;
    if (overridden_) {
        gtk_settings_reset_property(settings_.get(), "gtk-application-prefer-dark-theme");
        gtk_settings_reset_property(settings_.get(), "gtk-theme-name");
        overridden_ = false;
    }
    g_autofree gchar* themeName = nullptr;
    gboolean preferDark = FALSE;
    g_object_get(settings_.get(), "gtk-theme-name", &themeName, "gtk-application-prefer-dark-theme",
                 &preferDark, nullptr);
    const std::string name = themeName != nullptr ? themeName : "";
    theme_ = desktop::themeFromDesktop(colorScheme_, preferDark != FALSE, name);
    apply(name);
    applying_ = false;
}

void DesktopAppearance::apply(const std::string& desktopThemeName) {
    const bool dark = theme_ == desktop::Theme::Dark;
    gboolean preferDark = FALSE;
    g_object_get(settings_.get(), "gtk-application-prefer-dark-theme", &preferDark, nullptr);
    if ((preferDark != FALSE) != dark) {
        g_object_set(settings_.get(), "gtk-application-prefer-dark-theme", dark, nullptr);
        overridden_ = true;
    }
    // GTK takes a theme's dark look from its "dark" variant, which the setting above picks.
    // A theme named as a dark variant ("Adwaita-dark") would stay dark whatever is picked,
    // and GTK 3 drops the variant when no theme has that name installed (Adwaita's dark
    // look is built in, not installed), so the theme it is the variant of is used instead.
    // While that name is this application's, GTK no longer follows the desktop's theme
    // name; the next change notice from the portal looks at it again.
    constexpr std::string_view kDarkSuffix = "-dark";
    if (desktopThemeName.ends_with(kDarkSuffix)) {
        const std::string base =
            desktopThemeName.substr(0, desktopThemeName.size() - kDarkSuffix.size());
        g_object_set(settings_.get(), "gtk-theme-name", base.c_str(), nullptr);
        overridden_ = true;
    }
}

void DesktopAppearance::askPortal(const char* method, GAsyncReadyCallback answered) {
    // The portal may be started on demand by this call; the answer is awaited on the main
    // loop, never blocking it, within the bus's default timeout.
    g_dbus_connection_call(bus_.get(), kPortalName, kPortalPath, kSettingsInterface, method,
                           g_variant_new("(ss)", kAppearanceNamespace, kColorSchemeKey),
                           G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(),
                           answered, this);
}

void DesktopAppearance::onReadOneAnswered(GObject* bus, GAsyncResult* result, gpointer self) {
    bool cancelled = false;
    bool unknownMethod = false;
    g_autoptr(GVariant) reply = finishCall(bus, result, cancelled, unknownMethod);
    if (cancelled) {
        return;
    }
    auto& appearance = *static_cast<DesktopAppearance*>(self);
    if (unknownMethod) {
        appearance.askPortal("Read", onReadAnswered);
        return;
    }
    appearance.answered(reply);
}

void DesktopAppearance::onReadAnswered(GObject* bus, GAsyncResult* result, gpointer self) {
    bool cancelled = false;
    bool unknownMethod = false;
    g_autoptr(GVariant) reply = finishCall(bus, result, cancelled, unknownMethod);
    if (!cancelled) {
        static_cast<DesktopAppearance*>(self)->answered(reply);
    }
}

void DesktopAppearance::answered(GVariant* reply) {
    // No answer (no portal, or it does not know the key) leaves "no preference".
    if (reply == nullptr) {
        return;
    }
    if (!changeSeen_) {
        g_autoptr(GVariant) value = g_variant_get_child_value(reply, 0);
        learn(value);
    }
}

void DesktopAppearance::onSettingChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                         const gchar*, GVariant* parameters, gpointer self) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) {
        return;
    }
    const gchar* settingNamespace = nullptr;
    const gchar* key = nullptr;
    g_autoptr(GVariant) value = nullptr;
    g_variant_get(parameters, "(&s&s@v)", &settingNamespace, &key, &value);
    if (std::strcmp(settingNamespace, kAppearanceNamespace) == 0 &&
        std::strcmp(key, kColorSchemeKey) == 0) {
        auto& appearance = *static_cast<DesktopAppearance*>(self);
        appearance.changeSeen_ = true;
        appearance.learn(value);
    }
}

void DesktopAppearance::onGtkSetting(GObject*, GParamSpec*, gpointer self) {
    auto& appearance = *static_cast<DesktopAppearance*>(self);
    if (appearance.applying_) {
        return;
    }
    appearance.decide();
    appearance.onRead_(appearance.theme_);
}

void DesktopAppearance::learn(GVariant* value) {
    colorScheme_ = colorSchemeOf(value);
    decide();
    onRead_(theme_);
}

}  // namespace halvardine::platform::gtk
