#include "platform/gtk/gtk_web_context.hpp"

#include <glib/gstdio.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "app/database_file.hpp"
#include "desktop/backend_decisions.hpp"
#include "platform/gtk/gtk_scheme_handlers.hpp"

namespace halvardine::platform::gtk {
namespace {

constexpr const char* kCookieFile = "cookies.sqlite";
// Where the engine keeps the sites that asked to be reached over HTTPS only, in the
// cache directory.
constexpr const char* kHstsFile = "hsts-storage.sqlite";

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

// libsoup opens its cookie and HSTS databases without checking them: one it cannot read
// prints "file is not a database" at every launch and nothing is stored in it again,
// which signs the user out for good. A broken one is moved aside before the engine opens
// the file, so that a new one starts in its place.
void checkDatabase(const std::string& file, const char* what) {
    const app::DatabaseCheck check = app::setAsideIfBroken(file, std::chrono::system_clock::now());
    switch (check.outcome) {
        case app::DatabaseCheck::Outcome::Kept:
            return;
        case app::DatabaseCheck::Outcome::MovedAside:
            warn(std::string("the ") + what + " in " + file +
                 " could not be read; it was kept as " + check.keptAs.string() +
                 " and a new one was started");
            return;
        case app::DatabaseCheck::Outcome::CannotMove:
            warn(std::string("the ") + what + " in " + file +
                 " could not be read nor moved aside (" + check.reason +
                 "); nothing new is kept in it");
            return;
    }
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
    checkDatabase((cacheUsable ? cacheDirectory : dataDirectory) + G_DIR_SEPARATOR_S + kHstsFile,
                  "list of sites that require HTTPS");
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
    checkDatabase(cookieFile, "cookie store");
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

// The engine never ends a page's process for its memory unless given a kill threshold:
// at 1 the process ends once it uses the whole limit, after the engine has tried to
// free memory at its lower thresholds.
WebKitMemoryPressureSettings* memoryPressureSettings(unsigned developerMegabytes) {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    const std::uint64_t physicalMegabytes =
        pages > 0 && pageSize > 0
            ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize) >> 20
            : 0;
    const desktop::PageMemoryLimit limit =
        desktop::pageMemoryLimit(physicalMegabytes, developerMegabytes);
    WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(settings, static_cast<guint>(limit.megabytes));
    webkit_memory_pressure_settings_set_kill_threshold(settings, 1.0);
    webkit_memory_pressure_settings_set_poll_interval(
        settings, static_cast<gdouble>(limit.pollInterval.count()));
    return settings;
}

}  // namespace

GObjectPtr<WebKitWebContext> createWebContext(SchemeHandlers& schemes,
                                              const std::string& applicationId,
                                              unsigned pageMemoryLimitMegabytes) {
    // The context takes a reference of its own to the data manager.
    const GObjectPtr<WebKitWebsiteDataManager> manager = createDataManager(applicationId);
    // A certificate the system does not trust fails the load; nothing offers to go on.
    webkit_website_data_manager_set_tls_errors_policy(manager.get(), WEBKIT_TLS_ERRORS_POLICY_FAIL);
    g_autoptr(WebKitMemoryPressureSettings) memory =
        memoryPressureSettings(pageMemoryLimitMegabytes);
    // The memory settings can only be given at construction; the context copies them.
    auto context = adoptRef(WEBKIT_WEB_CONTEXT(
        g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager.get(),
                     "memory-pressure-settings", memory, nullptr)));
    // Any site can end up in the window, so web content runs sandboxed.
    webkit_web_context_set_sandbox_enabled(context.get(), TRUE);
    schemes.registerOn(context.get());
    g_signal_connect(context.get(), "download-started", G_CALLBACK(onDownloadStarted), nullptr);
    return context;
}

// Text fields are checked in the user's languages, as the locale names them. The engine
// skips a language it has no dictionary for, so a language the machine lacks costs nothing.
// A dictionary the machine has is read there and then, on the main thread, which takes
// tens of milliseconds and keeps several MiB of the shell's heap (about 7 MiB for the
// common English one): hence only once a page has a field to type into.
bool enableSpellChecking(WebKitWebContext* context) {
    if (webkit_web_context_get_spell_checking_enabled(context) != FALSE) {
        return false;
    }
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
    webkit_web_context_set_spell_checking_languages(context, names.data());
    webkit_web_context_set_spell_checking_enabled(context, TRUE);
    return true;
}

}  // namespace halvardine::platform::gtk
