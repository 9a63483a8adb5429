#pragma once
// The web browser control as the windows use it: the operations they call and the events they
// handle. The real control is WebKitBrowser; tests put a stand-in in its place, so the window
// logic can be driven with events the engine cannot give on demand.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace Gtk {
class Widget;
}

namespace orvalis::web {

// The error GoBack and GoForward raise when there is no page in that direction.
inline constexpr std::uint32_t kEFail = 0x80004005u;
// ExecWB with a command the control does not carry out.
inline constexpr std::uint32_t kENotImpl = 0x80004001u;

class BrowserError : public std::runtime_error {
public:
    BrowserError(std::uint32_t number, const std::string& message) : std::runtime_error(message), number_(number) {}
    std::uint32_t Number() const { return number_; }

private:
    std::uint32_t number_;
};

// ExecWB commands and options the program uses.
inline constexpr int kOleCmdSaveAs = 4;
inline constexpr int kOleCmdPromptUser = 1;

// Kinds of data the engine keeps for the sites a user visited, for ClearWebsiteData.
enum WebsiteData : unsigned {
    kWebsiteCookies = 1,   // cookies: sign-ins and site preferences
    kWebsiteStorage = 2,   // what pages stored: local and session storage, databases, workers
    kWebsiteCache = 4,     // copies of pages and their parts kept to load them faster
};

// A download the engine took itself (a response the view cannot show, saved where the user
// said), as it runs and as it ends.
struct EngineDownload {
    enum class Stage { Running, Finished, Failed };
    Stage stage = Stage::Running;
    std::string address;        // where it comes from
    std::string path;           // where it is written
    std::string name;           // the file's name as the user reads it
    std::int64_t received = 0;  // bytes so far
    std::int64_t total = -1;    // the reply's length; -1 when the server gave none
    std::string reason;         // Failed: what went wrong, in the engine's words
};

// Receives the control's events, all on the user-interface thread. Several of them can arrive
// while a call on the control (Navigate2, GoBack, ...) is still running.
class BrowserEvents {
public:
    virtual ~BrowserEvents() = default;
    // Once for the page and once for each of its frames, before the navigation is decided.
    // Calling Stop from here stops that navigation.
    virtual void OnBeforeNavigate2(const std::string& url) = 0;
    virtual void OnDocumentComplete(const std::string& url) = 0;
    // Progress in millionths of the whole load; 0 when a load has ended.
    virtual void OnProgressChange(std::int32_t progress, std::int32_t progressMax) = 0;
    virtual void OnDownloadBegin() = 0;
    virtual void OnDownloadComplete() = 0;
    // --- what users of other browsers expect; a window without them ignores them ---
    // The page's title changed ("" when the page has none).
    virtual void OnTitleChange(const std::string& title) { (void)title; }
    // The pointer went onto a link (its address) or off it ("").
    virtual void OnLinkHover(const std::string& url) { (void)url; }
    // A download of the engine's own received more, finished or failed. Nothing comes for one
    // the user declined to save.
    virtual void OnEngineDownload(const EngineDownload& download) { (void)download; }
};

class BrowserControl {
public:
    virtual ~BrowserControl() = default;

    virtual void SetEvents(BrowserEvents* events) = 0;

    // A full URL, a bare host name ("example.org") or an absolute file path.
    virtual void Navigate2(const std::string& address) = 0;
    // Throw BrowserError(kEFail) when there is no page in that direction.
    virtual void GoBack() = 0;
    virtual void GoForward() = 0;
    // The start page of the program folder.
    virtual void GoHome() = 0;
    virtual void Refresh() = 0;
    virtual void Stop() = 0;
    // ExecWB(kOleCmdSaveAs, kOleCmdPromptUser) asks where to save the page and saves it.
    virtual void ExecWB(int command, int option) = 0;

    virtual std::string LocationURL() const = 0;
    virtual void SetFocus() = 0;

    // The page area, for the window to place.
    virtual Gtk::Widget& Widget() = 0;

    // --- what users of other browsers expect; a control without them does nothing ---
    // Looks for `text` in the page without regard to case, wrapping at the ends: a new text
    // from the top, the same text again the next (or previous) match. An empty text ends it.
    virtual void Find(const std::string& text, bool backwards) { (void)text, (void)backwards; }
    // Ends the search and takes its highlighting away.
    virtual void FindFinish() {}
    // Told the number of matches of each new search (0: none).
    virtual void SetFindCounted(std::function<void(unsigned matches)> counted) { (void)counted; }
    // The page's zoom, 1 for 100%.
    virtual double Zoom() const { return 1.0; }
    virtual void SetZoom(double zoom) { (void)zoom; }
    // The desktop's print dialog for the page.
    virtual void Print() {}
    // Removes what the engine keeps of the kinds in `kinds` (WebsiteData flags), for every
    // site; `done` is told later whether all of it went. A control that keeps nothing is done
    // at once.
    virtual void ClearWebsiteData(unsigned kinds, std::function<void(bool cleared)> done) {
        (void)kinds;
        if (done) done(true);
    }
};

}  // namespace orvalis::web
