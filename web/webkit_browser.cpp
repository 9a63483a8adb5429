#include "web/webkit_browser.h"

#include <gtkmm/widget.h>

#include <cmath>
#include <string_view>

#include "web/address_uri.h"
#include "core/folder_lookup.h"
#include "web/new_window_rule.h"
#include "web/page_source_window.h"
#include "web/restricted_port.h"
#include "web/web_engine.h"

namespace orvalis::web {

namespace {

constexpr char kStartPage[] = "start.html";
constexpr char kBrowserKey[] = "orvalis-browser";

void ScheduleLoad(WebKitWebView* view, const std::string& uri) {
    // A load started from inside the engine's own request for a view would re-enter it.
    struct Pending {
        WebKitWebView* view;
        std::string uri;
    };
    auto* p = new Pending{WEBKIT_WEB_VIEW(g_object_ref(view)), uri};
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) -> gboolean {
            auto* pending = static_cast<Pending*>(data);
            webkit_web_view_load_uri(pending->view, pending->uri.c_str());
            return G_SOURCE_REMOVE;
        },
        p,
        [](gpointer data) {
            auto* pending = static_cast<Pending*>(data);
            g_object_unref(pending->view);
            delete pending;
        });
}

}  // namespace

WebKitBrowser::WebKitBrowser(std::string programFolder) : programFolder_(std::move(programFolder)) {
    savePrompt_ = desktop::AskWhereToSave;
    cancel_ = g_cancellable_new();
    g_object_set_data(G_OBJECT(cancel_), kBrowserKey, this);
    EnsureWebEngine();  // the sandbox is chosen before the engine's first process
    view_ = WEBKIT_WEB_VIEW(webkit_web_view_new());
    g_object_ref_sink(view_);
    widget_ = Glib::wrap(GTK_WIDGET(view_));
    g_signal_connect(view_, "decide-policy", G_CALLBACK(OnDecidePolicy), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(OnLoadChanged), this);
    g_signal_connect(view_, "load-failed", G_CALLBACK(OnLoadFailed), this);
    g_signal_connect(view_, "notify::estimated-load-progress", G_CALLBACK(OnProgress), this);
    g_signal_connect(view_, "notify::is-loading", G_CALLBACK(OnIsLoading), this);
    g_signal_connect(view_, "create", G_CALLBACK(OnCreate), this);
    g_signal_connect(view_, "notify::title", G_CALLBACK(OnTitle), this);
    g_signal_connect(view_, "mouse-target-changed", G_CALLBACK(OnMouseTarget), this);
    downloadHandler_ = g_signal_connect(webkit_web_view_get_context(view_), "download-started",
                                        G_CALLBACK(OnDownloadStarted), this);
    g_signal_connect(view_, "context-menu", G_CALLBACK(OnContextMenu), this);
    WebKitFindController* finder = webkit_web_view_get_find_controller(view_);
    g_signal_connect(finder, "counted-matches", G_CALLBACK(OnCountedMatches), this);
    g_signal_connect(finder, "failed-to-find-text", G_CALLBACK(OnFailedToFind), this);

    cancellable_ = g_cancellable_new();
    auto action = [this](const char* name, void (*run)(WebKitBrowser*)) {
        GSimpleAction* a = g_simple_action_new(name, nullptr);
        g_object_set_data(G_OBJECT(a), "orvalis-run", reinterpret_cast<gpointer>(run));
        g_signal_connect(a, "activate", G_CALLBACK(+[](GSimpleAction* self, GVariant*, gpointer browser) {
                             auto run = reinterpret_cast<void (*)(WebKitBrowser*)>(
                                 g_object_get_data(G_OBJECT(self), "orvalis-run"));
                             run(static_cast<WebKitBrowser*>(browser));
                         }),
                         this);
        return a;
    };
    savePageAction_ = action("save-page", [](WebKitBrowser* b) {
        try {
            b->ExecWB(kOleCmdSaveAs, kOleCmdPromptUser);
        } catch (const BrowserError&) {
        }
    });
    printAction_ = action("print", [](WebKitBrowser* b) { b->Print(); });
    viewSourceAction_ = action("view-source", [](WebKitBrowser* b) { b->ViewSource(); });
}

WebKitBrowser::~WebKitBrowser() {
    g_signal_handler_disconnect(webkit_web_view_get_context(view_), downloadHandler_);
    g_signal_handlers_disconnect_by_data(view_, this);
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_find_controller(view_), this);
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
    for (GSimpleAction* a : {savePageAction_, printAction_, viewSourceAction_}) {
        g_signal_handlers_disconnect_by_data(a, this);
        g_object_unref(a);
    }
    events_ = nullptr;
    // A save still being written and a download still waiting for its destination outlive
    // this object; their callbacks find it gone.
    g_object_set_data(G_OBJECT(cancel_), kBrowserKey, nullptr);
    g_cancellable_cancel(cancel_);
    g_object_unref(cancel_);
    g_object_unref(view_);
}

WebKitBrowser* WebKitBrowser::Living(GCancellable* cancel) {
    if (!cancel || g_cancellable_is_cancelled(cancel)) return nullptr;
    return static_cast<WebKitBrowser*>(g_object_get_data(G_OBJECT(cancel), kBrowserKey));
}

void WebKitBrowser::StartNavigation() {
    decisionPending_ = true;
    stopPending_ = false;
}

void WebKitBrowser::Navigate2(const std::string& address) {
    std::string uri = AddressToUri(address);
    if (uri.empty()) return;
    StartNavigation();
    webkit_web_view_load_uri(view_, uri.c_str());
}

void WebKitBrowser::GoBack() {
    if (!webkit_web_view_can_go_back(view_)) throw BrowserError(kEFail, "Unspecified error");
    StartNavigation();
    webkit_web_view_go_back(view_);
}

void WebKitBrowser::GoForward() {
    if (!webkit_web_view_can_go_forward(view_)) throw BrowserError(kEFail, "Unspecified error");
    StartNavigation();
    webkit_web_view_go_forward(view_);
}

void WebKitBrowser::GoHome() {
    std::string page = core::FindInFolderIgnoringCase(programFolder_, kStartPage);
    Navigate2(page.empty() ? "about:blank" : page);
}

void WebKitBrowser::Refresh() {
    if (!webkit_web_view_get_uri(view_)) return;
    StartNavigation();
    webkit_web_view_reload(view_);
}

void WebKitBrowser::Stop() {
    if (inBeforeNavigate_) {
        stopInBeforeNavigate_ = true;
    } else if (decisionPending_) {
        stopPending_ = true;
    } else {
        lastLoadSilent_ = true;
        webkit_web_view_stop_loading(view_);
    }
}

void WebKitBrowser::ExecWB(int command, int option) {
    if (command != kOleCmdSaveAs) throw BrowserError(kENotImpl, "Not implemented");
    const gchar* uri = webkit_web_view_get_uri(view_);
    if (!uri || !*uri) return;  // no page: nothing to save
    std::string suggested = "page.mht";
    if (const gchar* title = webkit_web_view_get_title(view_); title && *title) {
        suggested = title;
        for (char& c : suggested)
            if (c == '/') c = '_';
        suggested += ".mht";
    }
    // Without a prompt there is no path to save to; the page goes where the user says.
    (void)option;
    // The prompt runs a nested loop, in which this browser may be destroyed: it is copied,
    // and the browser looked for again afterwards.
    GCancellable* cancel = G_CANCELLABLE(g_object_ref(cancel_));
    const desktop::SavePrompt prompt = savePrompt_;
    auto path = prompt ? prompt("Save Web Page", suggested) : std::nullopt;
    WebKitBrowser* self = Living(cancel);
    if (!path || !self) {
        g_object_unref(cancel);
        return;
    }
    GFile* file = g_file_new_for_path(path->c_str());
    // The callback holds the cancel handle (its reference is passed on), never the browser.
    webkit_web_view_save_to_file(self->view_, file, WEBKIT_SAVE_MODE_MHTML, cancel, OnSaved, cancel);
    g_object_unref(file);
}

void WebKitBrowser::OnSaved(GObject* source, GAsyncResult* result, gpointer data) {
    auto* cancel = static_cast<GCancellable*>(data);
    GError* error = nullptr;
    bool ok = webkit_web_view_save_to_file_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (error) g_error_free(error);
    // The browser may have gone while the page was being written.
    WebKitBrowser* browser = Living(cancel);
    if (browser && browser->view_ == WEBKIT_WEB_VIEW(source) && browser->saveFinished_) {
        const auto finished = browser->saveFinished_;  // the handler may destroy the browser
        finished(ok);
    }
    g_object_unref(cancel);
}

std::string WebKitBrowser::LocationURL() const {
    const gchar* uri = webkit_web_view_get_uri(view_);
    return uri ? uri : "";
}

void WebKitBrowser::SetFocus() { gtk_widget_grab_focus(GTK_WIDGET(view_)); }

void WebKitBrowser::DecideNavigation(WebKitPolicyDecision* decision, const std::string& url) {
    bool stop = false;
    if (events_) {
        inBeforeNavigate_ = true;
        stopInBeforeNavigate_ = false;
        events_->OnBeforeNavigate2(url);
        inBeforeNavigate_ = false;
        stop = stopInBeforeNavigate_;
    }
    if (stopPending_) {
        stop = true;
        stopPending_ = false;
    }
    if (stop) {
        lastLoadSilent_ = true;
        webkit_policy_decision_ignore(decision);
        // An ignored navigation may never announce a load end; the load that was asked for is
        // over all the same.
        if (!webkit_web_view_is_loading(view_)) EndLoad();
    } else {
        webkit_policy_decision_use(decision);
    }
}

gboolean WebKitBrowser::OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                       WebKitPolicyDecisionType type, gpointer self) {
    auto* browser = static_cast<WebKitBrowser*>(self);
    switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
            auto* action = webkit_navigation_policy_decision_get_navigation_action(
                WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
            browser->decisionPending_ = false;
            browser->DecideNavigation(decision, uri ? uri : "");
            return TRUE;
        }
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
            return FALSE;  // allowed; the view's "create" then opens it in this view
        case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
            auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
            if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
                // What the view cannot show is offered for saving, never dropped.
                webkit_policy_decision_download(decision);
                return TRUE;
            }
            return FALSE;
        }
    }
    return FALSE;
}

GtkWidget* WebKitBrowser::OnCreate(WebKitWebView* view, WebKitNavigationAction* action, gpointer) {
    // A link that asks for a new window opens in this view: there is one browser window. The
    // engine would check the new window's load against the page that asked; our own load here
    // does not, so the same rule is applied first.
    const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const gchar* page = webkit_web_view_get_uri(view);
    if (uri && *uri && PageMayOpenWindow(page ? page : "", uri)) ScheduleLoad(view, uri);
    return nullptr;
}

void WebKitBrowser::ReportRefusedPort(GCancellable* cancel, const std::string& uri) {
    struct Refused {
        GCancellable* cancel;
        std::string uri;
    };
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            auto* r = static_cast<Refused*>(data);
            WebKitBrowser* browser = Living(r->cancel);
            // Only while the view still stands on the refused address's blank page.
            const gchar* now = browser ? webkit_web_view_get_uri(browser->view_) : nullptr;
            if (browser && browser->failedUri_ == r->uri && now && std::string_view(now) == "about:blank") {
                GError* error = g_error_new(WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT,
                                            "Not allowed to use restricted network port: %s", r->uri.c_str());
                gboolean handled = FALSE;
                // The view's own handling of a failed load: our handler, then its error page.
                g_signal_emit_by_name(browser->view_, "load-failed", WEBKIT_LOAD_STARTED, r->uri.c_str(), error, &handled);
                g_error_free(error);
            }
            return G_SOURCE_REMOVE;
        },
        new Refused{G_CANCELLABLE(g_object_ref(cancel)), uri},
        [](gpointer data) {
            auto* r = static_cast<Refused*>(data);
            g_object_unref(r->cancel);
            delete r;
        });
}

void WebKitBrowser::OnTitle(GObject*, GParamSpec*, gpointer self) {
    auto* browser = static_cast<WebKitBrowser*>(self);
    if (!browser->events_) return;
    const gchar* title = webkit_web_view_get_title(browser->view_);
    browser->events_->OnTitleChange(title ? title : "");
}

void WebKitBrowser::OnMouseTarget(WebKitWebView*, WebKitHitTestResult* hit, guint, gpointer self) {
    auto* browser = static_cast<WebKitBrowser*>(self);
    if (!browser->events_) return;
    const gchar* uri = webkit_hit_test_result_context_is_link(hit) ? webkit_hit_test_result_get_link_uri(hit) : nullptr;
    browser->events_->OnLinkHover(uri ? uri : "");
}

void WebKitBrowser::BeginLoad() {
    if (loading_) return;
    loading_ = true;
    lastLoadSilent_ = false;
    if (events_) events_->OnDownloadBegin();
    // The engine counted progress from the moment it was asked; what it has counted so far is
    // the load's first progress (a slow server may give no more for a while).
    OnProgress(nullptr, nullptr, this);
}

void WebKitBrowser::EndLoad() {
    if (!loading_) return;
    loading_ = false;
    if (events_) events_->OnProgressChange(0, 1000000);
    if (events_) events_->OnDownloadComplete();
}

void WebKitBrowser::OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
    auto* browser = static_cast<WebKitBrowser*>(self);
    if (event == WEBKIT_LOAD_STARTED) {
        const gchar* started = webkit_web_view_get_uri(view);
        // Not the error page that stands for a refused address: it bears that address.
        if (started && browser->failedUri_ != started && IsRestrictedPort(started))
            browser->refusedUri_ = started;
        else
            browser->refusedUri_.clear();
        browser->decisionPending_ = false;
        if (!browser->lastLoadSilent_) browser->failedUri_.clear();
        browser->BeginLoad();
    } else if (event == WEBKIT_LOAD_FINISHED) {
        const gchar* finished = webkit_web_view_get_uri(view);
        if (!browser->refusedUri_.empty() && (!finished || std::string_view(finished) == "about:blank")) {
            // The engine refused the port and shows a blank page: that load failed, and it is
            // told as a failure, with the engine's error page for the address, once this
            // event is over.
            browser->failedUri_ = std::move(browser->refusedUri_);
            browser->refusedUri_.clear();
            browser->lastLoadSilent_ = true;
            browser->EndLoad();
            ReportRefusedPort(browser->cancel_, browser->failedUri_);
            return;
        }
        browser->refusedUri_.clear();
        bool silent = browser->lastLoadSilent_;
        browser->EndLoad();
        if (!silent && browser->events_) {
            const gchar* uri = webkit_web_view_get_uri(view);
            std::string address = uri ? uri : "";
            // The error page of a failed load stands for the address that failed; should the
            // engine name it a blank page, the failed address is what the page is.
            if (!browser->failedUri_.empty() && (address.empty() || address == "about:blank"))
                address = browser->failedUri_;
            browser->failedUri_.clear();
            // No page at all (the first address became a download): nothing completed.
            if (!address.empty()) browser->events_->OnDocumentComplete(address);
        }
    }
}

gboolean WebKitBrowser::OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* failingUri, GError* error,
                                     gpointer self) {
    auto* browser = static_cast<WebKitBrowser*>(self);
    // A load that the user stopped, or that became a download, is no error to show; every
    // other failure gets the engine's error page.
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) {
        browser->lastLoadSilent_ = true;
        return TRUE;
    }
    // A response handed to a download (the Save dialog) leaves the view on its page: the load
    // completes with that page's address, which the view holds again by then.
    if (g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
        return TRUE;
    // The engine's error page follows as a load of its own and completes with the address
    // that failed, which the window keeps showing.
    browser->lastLoadSilent_ = true;
    browser->failedUri_ = failingUri ? failingUri : "";
    return FALSE;
}

void WebKitBrowser::OnProgress(GObject*, GParamSpec*, gpointer self) {
    auto* browser = static_cast<WebKitBrowser*>(self);
    if (!browser->loading_ || !browser->events_) return;
    double p = webkit_web_view_get_estimated_load_progress(browser->view_);
    browser->events_->OnProgressChange(static_cast<std::int32_t>(std::lround(p * 1000000.0)), 1000000);
}

void WebKitBrowser::OnIsLoading(GObject*, GParamSpec*, gpointer self) {
    // A load begins when the engine starts it, after its navigation has been decided, so
    // BeforeNavigate2 comes first; it ends whenever the view stops loading, also when no
    // finish was announced.
    auto* browser = static_cast<WebKitBrowser*>(self);
    if (!webkit_web_view_is_loading(browser->view_)) browser->EndLoad();
}

void WebKitBrowser::OnDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer self) {
    auto* browser = static_cast<WebKitBrowser*>(self);
    if (webkit_download_get_web_view(download) != browser->view_) return;
    // The download keeps the cancel handle alive as long as it lives itself, so its handler is
    // always there to answer; once the browser has gone that answer is to cancel, never to
    // let the engine pick a place of its own.
    g_object_set_data_full(G_OBJECT(download), "orvalis-cancel", g_object_ref(browser->cancel_), g_object_unref);
    g_signal_connect_object(download, "decide-destination", G_CALLBACK(OnDecideDestination), browser->cancel_,
                            GConnectFlags(0));
    g_signal_connect_object(download, "received-data", G_CALLBACK(OnDownloadData), browser->cancel_,
                            GConnectFlags(0));
    g_signal_connect_object(download, "failed", G_CALLBACK(OnDownloadFailed), browser->cancel_, GConnectFlags(0));
    g_signal_connect_object(download, "finished", G_CALLBACK(OnDownloadFinished), browser->cancel_,
                            GConnectFlags(0));
}

void WebKitBrowser::ReportDownload(WebKitDownload* download, GCancellable* cancel, EngineDownload report) {
    WebKitBrowser* browser = Living(cancel);
    if (!browser || !browser->events_) return;
    const gchar* destination = webkit_download_get_destination(download);
    gchar* path = destination ? g_filename_from_uri(destination, nullptr, nullptr) : nullptr;
    // Until the user has said where, there is no file to speak of (and declining ends it).
    if (!path) return;
    report.path = path;
    gchar* name = g_filename_display_basename(path);
    report.name = name;
    g_free(name);
    g_free(path);
    WebKitURIRequest* request = webkit_download_get_request(download);
    const gchar* address = request ? webkit_uri_request_get_uri(request) : nullptr;
    report.address = address ? address : "";
    report.received = static_cast<std::int64_t>(webkit_download_get_received_data_length(download));
    WebKitURIResponse* response = webkit_download_get_response(download);
    const guint64 length = response ? webkit_uri_response_get_content_length(response) : 0;
    report.total = length > 0 ? static_cast<std::int64_t>(length) : -1;
    // The engine calls a body that a closed connection cut short finished; the file is not
    // whole, so the user hears of a failure (RFC 9112 section 6.3: an incomplete message).
    if (report.stage == EngineDownload::Stage::Finished && report.total > 0 && report.received < report.total) {
        report.stage = EngineDownload::Stage::Failed;
        gchar* got = g_format_size(static_cast<guint64>(report.received));
        gchar* whole = g_format_size(static_cast<guint64>(report.total));
        report.reason = std::string("the connection ended after ") + got + " of " + whole;
        g_free(got);
        g_free(whole);
    }
    browser->events_->OnEngineDownload(report);
}

void WebKitBrowser::OnDownloadData(WebKitDownload* download, guint64, gpointer cancel) {
    ReportDownload(download, G_CANCELLABLE(cancel), {});
}

gboolean WebKitBrowser::OnDownloadFailed(WebKitDownload* download, GError* error, gpointer cancel) {
    // "finished" follows every failure; this one has been told already.
    g_object_set_data(G_OBJECT(download), "orvalis-failed", GINT_TO_POINTER(1));
    // Declined in the Save prompt (or no browser left to ask): the user knows.
    if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) return FALSE;
    EngineDownload report;
    report.stage = EngineDownload::Stage::Failed;
    report.reason = error && error->message ? error->message : "";
    ReportDownload(download, G_CANCELLABLE(cancel), report);
    return FALSE;
}

void WebKitBrowser::OnDownloadFinished(WebKitDownload* download, gpointer cancel) {
    if (g_object_get_data(G_OBJECT(download), "orvalis-failed")) return;
    EngineDownload report;
    report.stage = EngineDownload::Stage::Finished;
    ReportDownload(download, G_CANCELLABLE(cancel), report);
}

gboolean WebKitBrowser::OnDecideDestination(WebKitDownload* download, gchar* suggested, gpointer data) {
    auto* cancel = G_CANCELLABLE(g_object_ref(data));
    WebKitBrowser* browser = Living(cancel);
    // The prompt runs a nested loop, in which the browser may be destroyed: it is copied.
    const desktop::SavePrompt prompt = browser ? browser->savePrompt_ : desktop::SavePrompt();
    auto path = prompt ? prompt("Save File", suggested ? suggested : "") : std::nullopt;
    g_object_unref(cancel);
    if (!path) {
        webkit_download_cancel(download);
        return TRUE;
    }
    gchar* uri = g_filename_to_uri(path->c_str(), nullptr, nullptr);
    webkit_download_set_allow_overwrite(download, TRUE);  // the chooser has asked already
    webkit_download_set_destination(download, uri);
    g_free(uri);
    return TRUE;
}

void WebKitBrowser::Find(const std::string& text, bool backwards) {
    WebKitFindController* finder = webkit_web_view_get_find_controller(view_);
    if (text.empty()) {
        FindFinish();
        if (findCounted_) findCounted_(0);
        return;
    }
    guint32 options = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;
    if (text != findText_) {
        findText_ = text;
        webkit_find_controller_count_matches(finder, text.c_str(), options, G_MAXUINT);
        webkit_find_controller_search(finder, text.c_str(), options | (backwards ? WEBKIT_FIND_OPTIONS_BACKWARDS : 0),
                                      G_MAXUINT);
    } else if (backwards) {
        webkit_find_controller_search_previous(finder);
    } else {
        webkit_find_controller_search_next(finder);
    }
}

void WebKitBrowser::FindFinish() {
    findText_.clear();
    webkit_find_controller_search_finish(webkit_web_view_get_find_controller(view_));
}

void WebKitBrowser::OnCountedMatches(WebKitFindController*, guint count, gpointer self) {
    auto* browser = static_cast<WebKitBrowser*>(self);
    if (browser->findCounted_) browser->findCounted_(count);
}

void WebKitBrowser::OnFailedToFind(WebKitFindController*, gpointer self) {
    auto* browser = static_cast<WebKitBrowser*>(self);
    if (browser->findCounted_) browser->findCounted_(0);
}

void WebKitBrowser::Print() {
    WebKitPrintOperation* operation = webkit_print_operation_new(view_);
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view_));
    // The dialog is modal; printing goes on after it, and the operation with it.
    g_signal_connect(operation, "finished", G_CALLBACK(+[](WebKitPrintOperation* op, gpointer) { g_object_unref(op); }),
                     nullptr);
    if (webkit_print_operation_run_dialog(operation, GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr) ==
        WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL) {
        g_signal_handlers_disconnect_matched(operation, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, nullptr);
        g_object_unref(operation);
    }
}

void WebKitBrowser::ViewSource() {
    WebKitWebResource* resource = webkit_web_view_get_main_resource(view_);
    if (!resource) return;
    webkit_web_resource_get_data(resource, cancellable_, OnSourceData, this);
}

void WebKitBrowser::OnSourceData(GObject* source, GAsyncResult* result, gpointer self) {
    gsize length = 0;
    GError* error = nullptr;
    guchar* data = webkit_web_resource_get_data_finish(WEBKIT_WEB_RESOURCE(source), result, &length, &error);
    if (!data) {
        // Cancelled because the control has gone (self is gone too), or no data: nothing to show.
        if (error) g_error_free(error);
        return;
    }
    auto* browser = static_cast<WebKitBrowser*>(self);
    const gchar* uri = webkit_web_resource_get_uri(WEBKIT_WEB_RESOURCE(source));
    auto* top = dynamic_cast<Gtk::Window*>(browser->widget_->get_toplevel());
    PageSourceWindow::Show(uri ? uri : "", std::string(reinterpret_cast<char*>(data), length), top);
    g_free(data);
}

gboolean WebKitBrowser::OnContextMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                                      gpointer self) {
    // The engine's own items stay; the page's commands follow them.
    auto* browser = static_cast<WebKitBrowser*>(self);
    webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
    webkit_context_menu_append(
        menu, webkit_context_menu_item_new_from_gaction(G_ACTION(browser->savePageAction_), "Save Page", nullptr));
    webkit_context_menu_append(
        menu, webkit_context_menu_item_new_from_gaction(G_ACTION(browser->printAction_), "Print", nullptr));
    webkit_context_menu_append(
        menu, webkit_context_menu_item_new_from_gaction(G_ACTION(browser->viewSourceAction_), "View Source", nullptr));
    return FALSE;
}

}  // namespace orvalis::web
