/*
 * Reads the sizes of stored cookies and clears chosen sites' data through WebKit's asynchronous
 * calls. Each request puts its callbacks on the heap and hands them through the engine as a raw
 * pointer, which the completion function takes back into a unique_ptr. Clearing takes two such
 * steps, listing and then removing.
 */
#include "platform/gtk/gtk_website_data.hpp"

#include <libsoup/soup.h>

#include <cstring>
#include <memory>
#include <utility>

namespace halvardine::platform::gtk {
namespace {

using CookiesRead = std::function<void(std::vector<desktop::StoredCookie>)>;

// A failed read gives a null list, so the caller still hears back, with no cookies.
void onCookies(GObject* source, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<CookiesRead> done(static_cast<CookiesRead*>(data));
    GList* cookies =
        webkit_cookie_manager_get_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, nullptr);
    std::vector<desktop::StoredCookie> sizes;
    for (GList* item = cookies; item != nullptr; item = item->next) {
        auto* cookie = static_cast<SoupCookie*>(item->data);
        // Lengths are in bytes, not characters: a cookie "sid" with the value "abc123" gives 3 and
        // 6.
        sizes.push_back({.nameBytes = std::strlen(soup_cookie_get_name(cookie)),
                         .valueBytes = std::strlen(soup_cookie_get_value(cookie))});
    }
    g_list_free_full(cookies, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
    (*done)(std::move(sizes));
}

// What a clearing needs between the engine's two steps: the sites' data is listed first,
// and then what belongs is removed.
struct Clearing {
    // Called during the listing step, after clearWebsiteData has returned, so whatever it captures
    // must live until then.
    std::function<bool(std::string_view)> belongs;
    std::function<void()> done;
};

// The removal's result is not looked at: `done` runs whether or not it succeeded.
void onRemoved(GObject* source, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<Clearing> clearing(static_cast<Clearing*>(data));
    webkit_website_data_manager_remove_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, nullptr);
    clearing->done();
}

void onListed(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Clearing> clearing(static_cast<Clearing*>(data));
    auto* manager = WEBKIT_WEBSITE_DATA_MANAGER(source);
    GList* listed = webkit_website_data_manager_fetch_finish(manager, result, nullptr);
    GList* chosen = nullptr;
    for (GList* item = listed; item != nullptr; item = item->next) {
        auto* data = static_cast<WebKitWebsiteData*>(item->data);
        const char* name = webkit_website_data_get_name(data);
        if (name != nullptr && clearing->belongs(name)) {
            // Borrowed from `listed` without a reference of its own, so `listed` must stay alive
            // until the removal has been requested.
            chosen = g_list_prepend(chosen, data);
        }
    }
    // Nothing matched, or the listing failed: no removal will follow to call `done`, so it is
    // called here.
    if (chosen == nullptr) {
        g_list_free_full(listed, reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
        clearing->done();
        return;
    }
    // The engine copies the list it is handed before this returns.
    webkit_website_data_manager_remove(manager, WEBKIT_WEBSITE_DATA_ALL, chosen, nullptr, onRemoved,
                                       clearing.release());
    // Frees only the list's nodes; the entries' references belong to `listed` and are dropped
    // next. With three sites listed and one chosen, that is one node here, then three nodes and
    // three references.
    g_list_free(chosen);
    g_list_free_full(listed, reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
}

}  // namespace

void readStoredCookies(WebKitWebContext* context, const std::string& address, CookiesRead done) {
    WebKitCookieManager* cookies = webkit_website_data_manager_get_cookie_manager(
        webkit_web_context_get_website_data_manager(context));
    webkit_cookie_manager_get_cookies(cookies, address.c_str(), nullptr, onCookies,
                                      new CookiesRead(std::move(done)));
}

void clearWebsiteData(WebKitWebContext* context, std::function<bool(std::string_view)> belongs,
                      std::function<void()> done) {
    webkit_website_data_manager_fetch(webkit_web_context_get_website_data_manager(context),
                                      WEBKIT_WEBSITE_DATA_ALL, nullptr, onListed,
                                      new Clearing{std::move(belongs), std::move(done)});
}

}  // namespace halvardine::platform::gtk
