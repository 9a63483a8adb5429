#pragma once
// The web browser control over WebKitGTK.
//
// How the engine's signals become the control's events:
//   BeforeNavigate2   decide-policy, navigation action (the page and each frame)
//   DownloadBegin     the engine starts a decided load; DownloadComplete when it stops, whether the
//                     load finished, failed or was ignored: every Begin gets its Complete
//   ProgressChange    estimated-load-progress in millionths, then 0 once the load has ended
//   DocumentComplete  the load finished, with the view's address (also when the response became a
//                     download: the view keeps its page, and that page's address comes)
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "web/browser_control.h"
#include "desktop/save_prompt.h"

namespace orvalis::web {

class WebKitBrowser final : public BrowserControl {
public:
    // `programFolder` holds start.html, the page GoHome opens.
    explicit WebKitBrowser(std::string programFolder);
    ~WebKitBrowser() override;
    WebKitBrowser(const WebKitBrowser&) = delete;
    WebKitBrowser& operator=(const WebKitBrowser&) = delete;

    void SetEvents(BrowserEvents* events) override { events_ = events; }

    void Navigate2(const std::string& address) override;
    void GoBack() override;
    void GoForward() override;
    void GoHome() override;
    void Refresh() override;
    void Stop() override;
    void ExecWB(int command, int option) override;

    std::string LocationURL() const override;
    void SetFocus() override;
    Gtk::Widget& Widget() override { return *widget_; }

    // Where Save As (of a page, or of a response the view cannot show) asks for the path;
    // the desktop's file chooser unless replaced.
    void SetSavePrompt(desktop::SavePrompt prompt) { savePrompt_ = std::move(prompt); }
    // Told when a page save has ended, with whether the file was written.
    void SetSaveFinished(std::function<void(bool)> finished) { saveFinished_ = std::move(finished); }

    WebKitWebView* View() const { return view_; }

    void Find(const std::string& text, bool backwards) override;
    void FindFinish() override;
    void SetFindCounted(std::function<void(unsigned)> counted) override { findCounted_ = std::move(counted); }
    double Zoom() const override { return webkit_web_view_get_zoom_level(view_); }
    void SetZoom(double zoom) override { webkit_web_view_set_zoom_level(view_, zoom); }
    void Print() override;
    void ClearWebsiteData(unsigned kinds, std::function<void(bool cleared)> done) override;
    // The page's source in a read-only window.
    void ViewSource();

private:
    static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);
    static void OnLoadChanged(WebKitWebView*, WebKitLoadEvent, gpointer);
    static gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer);
    static void OnProgress(GObject*, GParamSpec*, gpointer);
    static void OnIsLoading(GObject*, GParamSpec*, gpointer);
    static void OnDownloadStarted(WebKitWebContext*, WebKitDownload*, gpointer);
    static gboolean OnDecideDestination(WebKitDownload*, gchar*, gpointer cancel);
    static void OnSaved(GObject*, GAsyncResult*, gpointer cancel);
    static void OnDownloadData(WebKitDownload*, guint64, gpointer cancel);
    static gboolean OnDownloadFailed(WebKitDownload*, GError*, gpointer cancel);
    static void OnDownloadFinished(WebKitDownload*, gpointer cancel);
    static void ReportDownload(WebKitDownload* download, GCancellable* cancel, EngineDownload report);
    static GtkWidget* OnCreate(WebKitWebView*, WebKitNavigationAction*, gpointer);
    static gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer);
    static void OnCountedMatches(WebKitFindController*, guint, gpointer);
    static void OnTitle(GObject*, GParamSpec*, gpointer);
    static void ReportRefusedPort(GCancellable* cancel, const std::string& uri);
    static void OnMouseTarget(WebKitWebView*, WebKitHitTestResult*, guint, gpointer);
    static void OnFailedToFind(WebKitFindController*, gpointer);
    static void OnSourceData(GObject*, GAsyncResult*, gpointer);

    void DecideNavigation(WebKitPolicyDecision* decision, const std::string& url);
    void BeginLoad();
    void EndLoad();
    void StartNavigation();

    // The browser's own object for the engine's later callbacks (a page save, a download's
    // destination): they hold this, never the browser, and find the browser through it only
    // while it lives. Cancelled and cleared when the browser goes.
    static WebKitBrowser* Living(GCancellable* cancel);

    std::string programFolder_;
    GCancellable* cancel_ = nullptr;
    WebKitWebView* view_ = nullptr;
    Gtk::Widget* widget_ = nullptr;
    BrowserEvents* events_ = nullptr;
    desktop::SavePrompt savePrompt_;
    std::function<void(bool)> saveFinished_;
    gulong downloadHandler_ = 0;
    bool loading_ = false;          // between DownloadBegin and DownloadComplete
    bool inBeforeNavigate_ = false;
    bool stopInBeforeNavigate_ = false;
    // A navigation was asked for and its decision has not come yet. Stopping the engine then
    // leaves it hanging half-way, so a Stop in that gap ignores the decision when it comes.
    bool decisionPending_ = false;
    bool stopPending_ = false;
    // The load ended by Stop, or by a failure whose error page completes as a load of its own:
    // no DocumentComplete for it.
    bool lastLoadSilent_ = false;
    std::function<void(unsigned)> findCounted_;
    std::string findText_;
    // The page's own menu items (Save Page, Print, View Source).
    GSimpleAction* savePageAction_ = nullptr;
    GSimpleAction* printAction_ = nullptr;
    GSimpleAction* viewSourceAction_ = nullptr;
    // Cancels a source read still running when the control goes.
    GCancellable* cancellable_ = nullptr;
    // The address of the last load that failed, while its error page loads.
    std::string failedUri_;
    // A load the engine was asked for on a port it never connects to: it ends on a blank page
    // without a load failure, and is then shown as the failure it is.
    std::string refusedUri_;
};

}  // namespace orvalis::web
