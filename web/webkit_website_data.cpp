// Clearing what the engine keeps for the sites a user visited, through its website-data
// manager (the one the browser's cookies are stored by).
#include "web/webkit_browser.h"

namespace orvalis::web {

namespace {

WebKitWebsiteDataTypes EngineTypes(unsigned kinds) {
    unsigned types = 0;
    if (kinds & kWebsiteCookies) types |= WEBKIT_WEBSITE_DATA_COOKIES;
    // Not the list of sites that asked for https only (HSTS): forgetting it would let a
    // network attacker take the next visit down to plain http.
    if (kinds & kWebsiteStorage)
        types |= WEBKIT_WEBSITE_DATA_LOCAL_STORAGE | WEBKIT_WEBSITE_DATA_SESSION_STORAGE |
                 WEBKIT_WEBSITE_DATA_INDEXEDDB_DATABASES | WEBKIT_WEBSITE_DATA_OFFLINE_APPLICATION_CACHE |
                 WEBKIT_WEBSITE_DATA_SERVICE_WORKER_REGISTRATIONS | WEBKIT_WEBSITE_DATA_DOM_CACHE |
                 WEBKIT_WEBSITE_DATA_DEVICE_ID_HASH_SALT | WEBKIT_WEBSITE_DATA_ITP;
    if (kinds & kWebsiteCache) types |= WEBKIT_WEBSITE_DATA_MEMORY_CACHE | WEBKIT_WEBSITE_DATA_DISK_CACHE;
    return static_cast<WebKitWebsiteDataTypes>(types);
}

struct Clearing {
    GCancellable* cancel;  // the browser's handle: the answer goes nowhere once it is gone
    std::function<void(bool)> done;
};

}  // namespace

void WebKitBrowser::ClearWebsiteData(unsigned kinds, std::function<void(bool cleared)> done) {
    const WebKitWebsiteDataTypes types = EngineTypes(kinds);
    if (types == 0) {
        if (done) done(true);
        return;
    }
    WebKitWebsiteDataManager* manager = webkit_web_context_get_website_data_manager(webkit_web_view_get_context(view_));
    auto* clearing = new Clearing{G_CANCELLABLE(g_object_ref(cancel_)), std::move(done)};
    // A timespan of 0: everything, however old.
    webkit_website_data_manager_clear(
        manager, types, 0, clearing->cancel,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto* c = static_cast<Clearing*>(data);
            GError* error = nullptr;
            const bool ok = webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, &error);
            if (error) g_error_free(error);
            if (Living(c->cancel) && c->done) c->done(ok);
            g_object_unref(c->cancel);
            delete c;
        },
        clearing);
}

}  // namespace orvalis::web
