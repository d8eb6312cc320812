#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "desktop/backend_events.hpp"
#include "platform/gtk/gtk_ref.hpp"

namespace halvardine::platform::gtk {

// The desktop's light or dark preference, kept current and applied. It asks the settings
// portal on the session bus for org.freedesktop.appearance color-scheme without waiting
// for the answer, follows the portal's SettingChanged signal, and watches GTK's theme
// settings; desktop::themeFromDesktop decides between them. GTK 3 follows none of this by
// itself, so the decided theme is written back into GTK's settings, which the widgets and
// the web views' prefers-color-scheme follow. Whenever an answer or a change notice
// arrives, onRead gets the theme as it now reads, which may be unchanged (the window
// notifier drops those).
//
// No session bus, no portal, or a portal that fails to answer means no preference, and
// GTK's settings decide. Nothing here blocks the main loop. Destroying it cancels the
// read and ends the subscriptions: onRead is not called again.
class DesktopAppearance {
  public:
    // sessionBus may be null (no bus); a reference is taken otherwise.
    DesktopAppearance(GDBusConnection* sessionBus, std::function<void(desktop::Theme)> onRead);
    ~DesktopAppearance();
    DesktopAppearance(const DesktopAppearance&) = delete;
    DesktopAppearance& operator=(const DesktopAppearance&) = delete;

    // The theme decided from what is known now, and applied.
    desktop::Theme theme() const { return theme_; }

  private:
    static void onReadOneAnswered(GObject* bus, GAsyncResult* result, gpointer self);
    static void onReadAnswered(GObject* bus, GAsyncResult* result, gpointer self);
    static void onSettingChanged(GDBusConnection* bus, const gchar* sender, const gchar* path,
                                 const gchar* interface, const gchar* signal, GVariant* parameters,
                                 gpointer self);
    static void onGtkSetting(GObject* settings, GParamSpec* property, gpointer self);

    void askPortal(const char* method, GAsyncReadyCallback answered);
    void answered(GVariant* reply);
    void learn(GVariant* value);
    void decide();
    void apply(const std::string& desktopThemeName);

    std::function<void(desktop::Theme)> onRead_;
    GObjectPtr<GtkSettings> settings_;
    GObjectPtr<GCancellable> cancellable_;
    GObjectPtr<GDBusConnection> bus_;
    guint subscription_ = 0;
    // The portal's value while it states one; absent means no preference.
    std::optional<std::uint32_t> colorScheme_;
    // A change signal came before the first answer, which is then out of date.
    bool changeSeen_ = false;
    desktop::Theme theme_ = desktop::Theme::Light;
    // GTK's settings hold a value of this application's own, not the desktop's.
    bool overridden_ = false;
    // The settings' change notices are this object's own writes.
    bool applying_ = false;
};

}  // namespace halvardine::platform::gtk
