#include "platform/gtk/gtk_web_context.hpp"

#include <glib/gstdio.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "desktop/spell_checking.hpp"
#include "desktop/web_view_rules.hpp"
#include "platform/gtk/gtk_scheme_handlers.hpp"

namespace halvardine::platform::gtk {
namespace {

constexpr const char* kCookieFile = "cookies.sqlite";

// The reason a directory cannot hold website data, or nothing when it can.
std::optional<std::string> unusable(const std::string& directory) {
    if (g_mkdir_with_parents(directory.c_str(), 0700) != 0 ||
        g_access(directory.c_str(), W_OK) != 0) {
        return std::string(std::strerror(errno));
    }
    return std::nullopt;
}

void warn(const std::string& text) {
    // The executable's own name, as command-line programs prefix what they print; GLib's
    // program name is the application identifier, which the desktop matches windows by.
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, text.c_str());
}

GObjectPtr<WebKitWebsiteDataManager> createDataManager(const std::string& applicationId) {
    const std::string dataDirectory =
        std::string(g_get_user_data_dir()) + G_DIR_SEPARATOR_S + applicationId;
    const std::string cacheDirectory =
        std::string(g_get_user_cache_dir()) + G_DIR_SEPARATOR_S + applicationId;

    if (const auto reason = unusable(dataDirectory)) {
        // Nothing can be kept for the next launch; this one still works, with its
        // website data in memory.
        warn("cannot keep website data in " + dataDirectory + " (" + *reason +
             "); the sign-in and the page's storage last until the app quits");
        return adoptRef(webkit_website_data_manager_new_ephemeral());
    }
    const bool cacheUsable = !unusable(cacheDirectory).has_value();
    auto manager = adoptRef(WEBKIT_WEBSITE_DATA_MANAGER(
        g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", dataDirectory.c_str(),
                     "base-cache-directory",
                     cacheUsable ? cacheDirectory.c_str() : dataDirectory.c_str(), nullptr)));
    if (!cacheUsable) {
        warn("cannot keep the web cache in " + cacheDirectory + "; pages are loaded afresh");
    }
    // WebKitGTK keeps cookies in memory unless it is given a file for them, which would
    // sign the user out at every launch.
    const std::string cookieFile = dataDirectory + G_DIR_SEPARATOR_S + kCookieFile;
    webkit_cookie_manager_set_persistent_storage(
        webkit_website_data_manager_get_cookie_manager(manager.get()), cookieFile.c_str(),
        WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    return manager;
}

// A link with a download attribute starts a download without a decision first.
void onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer) {
    if (desktop::decideDownloadStarted() == desktop::PolicyDecision::Cancel) {
        webkit_download_cancel(download);
    }
}

std::optional<std::string_view> variable(const char* name) {
    const char* value = g_getenv(name);
    return value != nullptr ? std::optional<std::string_view>(value) : std::nullopt;
}

// Text fields are checked in the user's languages, as the locale names them. The engine
// skips a language it has no dictionary for, so a language the machine lacks costs nothing.
void enableSpellChecking(WebKitWebContext* context) {
    const std::vector<std::string> languages = desktop::spellCheckingLanguages({
        .language = variable("LANGUAGE"),
        .lcAll = variable("LC_ALL"),
        .lcMessages = variable("LC_MESSAGES"),
        .lang = variable("LANG"),
    });
    std::vector<const char*> names;
    names.reserve(languages.size() + 1);
    for (const std::string& language : languages) {
        names.push_back(language.c_str());
    }
    names.push_back(nullptr);
    webkit_web_context_set_spell_checking_enabled(context, TRUE);
    webkit_web_context_set_spell_checking_languages(context, names.data());
}

}  // namespace

GObjectPtr<WebKitWebContext> createWebContext(GtkBackend& backend,
                                              const std::string& applicationId) {
    // The context takes a reference of its own to the data manager.
    const GObjectPtr<WebKitWebsiteDataManager> manager = createDataManager(applicationId);
    // A certificate the system does not trust fails the load; nothing offers to go on.
    webkit_website_data_manager_set_tls_errors_policy(manager.get(), WEBKIT_TLS_ERRORS_POLICY_FAIL);
    auto context = adoptRef(webkit_web_context_new_with_website_data_manager(manager.get()));
    // Any site can end up in the window, so web content runs sandboxed.
    webkit_web_context_set_sandbox_enabled(context.get(), TRUE);
    registerSchemes(backend, context.get());
    enableSpellChecking(context.get());
    g_signal_connect(context.get(), "download-started", G_CALLBACK(onDownloadStarted), nullptr);
    return context;
}

}  // namespace halvardine::platform::gtk
