// The shell's view of an embedded browser: what the features ask of an engine, in the program's
// own Windows-1251 texts. WebEngineBrowser implements it on Qt WebEngine, FakeBrowser for tests.
// Every text that crosses it is game text (cp1251::Text): addresses too, as the game's pages
// carry them (Windows-1251 bytes, percent-encoded or not), so a UTF-8 std::string does not go in
// or come out. The Qt-free cores compose and parse the bytes; they become game text here.
#pragma once

#include "common/Cp1251Text.h"

#include <QObject>
class QWidget;
#include <functional>

class Browser;

// A page asks for a new window. A handler may name the browser that loads it (`openIn`) or
// cancel it; with neither, the engine opens a window of its own.
struct NewWindowRequest {
    cp1251::Text url;  // the address the page asked for (may be empty when the engine has none)
    Browser* openIn = nullptr;
    bool cancel = false;
};

// How a request given with a report ended.
struct RequestReport {
    enum class End {
        Answered,  // the server's answer is shown
        Failed,    // no answer (in time), a refused connection, an error status...: `reason`
                   // says which
        Dropped,   // it never went or was given up: another load took over, no such frame, the
                   // page that held it was replaced
        Unknown,   // a browser that cannot tell; the request was handed on
    };
    End end = End::Unknown;
    cp1251::Text reason;  // for Failed, in the engine's words
};
// Runs once, later, from the event loop; never inside the call that issued the request.
using RequestDone = std::function<void(const RequestReport&)>;

class Browser : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Browser() override = default;

    // Loads an absolute URL into the whole browser. The call returns at once.
    virtual void Navigate(const cp1251::Text& url) = 0;
    // Loads `url`, relative to the frame's document, into the named frame of the top document,
    // with the cache bypassed. Requests into one frame reach the server in the order issued.
    virtual void NavigateFrame(const cp1251::Text& frame, const cp1251::Text& url) = 0;
    // Form post of `body` (name=value pairs joined by "&", values may be percent-encoded in
    // Windows-1251) to the absolute `url`, into the named frame or, with an empty frame name,
    // into the whole browser.
    virtual void Post(const cp1251::Text& url, const cp1251::Text& frame,
                      const cp1251::Text& body) = 0;

    // Navigate and Post that report how the request ended. A top-level load is answered once
    // its document is there; a frame post once the frame queue has let it go (answered, or
    // given up after its wait). The plain browser only hands the request on (Unknown).
    virtual void NavigateReporting(const cp1251::Text& url, RequestDone done);
    virtual void PostReporting(const cp1251::Text& url, const cp1251::Text& frame,
                               const cp1251::Text& body, RequestDone done);

    // Address and title of the top-level document.
    [[nodiscard]] virtual cp1251::Text LocationUrl() const = 0;
    [[nodiscard]] virtual cp1251::Text LocationName() const = 0;
    // The current document's root element in the legacy markup form (see LegacyMarkup.h); empty
    // while there is no document. Up to date when DocumentComplete is emitted.
    [[nodiscard]] virtual cp1251::Text DocumentMarkup() const = 0;

    // Replaces the current document by `html`, keeping the document's address.
    virtual void WriteDocument(const cp1251::Text& html) = 0;
    // Engine history and loading; false when the engine refuses (nothing to go forward to).
    virtual bool GoForward() = 0;
    virtual bool Stop() = 0;
    // Inserts the clipboard text into the page's focused input field.
    virtual void Paste() = 0;

    // From now on every completed document of a frame named `frame` (at any depth of the top
    // document) is reported by FrameDocumentComplete, read in the program's isolated script
    // world, so no page sees it. The plain browser reports none.
    virtual void ReportFrameDocuments(const cp1251::Text& frame);

    // The widget that shows the page; none for browsers without a view (tests).
    [[nodiscard]] virtual QWidget* View() { return nullptr; }

    // Zoom of the pages (1.0 = as designed) and their sound, kept across navigations.
    virtual void SetZoomFactor(double factor) = 0;
    virtual void SetAudioMuted(bool muted) = 0;

    // A top-level load with no answer after `ms` (0: no limit, the default) is given up: the
    // browser shows a short page of its own, titled `title`, with the address, and emits
    // AnswerTimedOut. Frame loads have no such limit.
    virtual void SetAnswerTimeout(int ms, const cp1251::Text& title) = 0;

    // A failed top-level load (refused, unknown host, certificate, an error status without a
    // page of the server's) shows a page of the browser's own instead of the engine's, titled
    // `title` (empty, the default: the engine's page), with the address, the reason in words and
    // the link "Повторить", which loads the address again; LoadFailed follows. The no-answer page
    // has the same form.
    virtual void SetFailurePage(const cp1251::Text& title) = 0;
    // A browser nobody looks at, unused for `ms` (0: never, the default), gives its page back to
    // save memory: first frozen, after as long again discarded. Its next load or post goes out as
    // it would have, and the document last read stays readable; a discarded page has no document
    // to navigate frames in or write into. For browsers that are never shown and only load.
    virtual void SetIdleRelease(int ms) = 0;

    // Links of the program's own pages (written with WriteDocument) point below this address;
    // the browser never loads them and reports them through LocalLinkClicked instead. The host
    // is of the reserved top-level domain "invalid", so no such site can exist. Plain ASCII: the
    // cores compose and parse these links; it reaches the browser inside game text.
    static constexpr const char* kLocalLinkPrefix = "http://varsel-lite.invalid/";

signals:
    void BeforeNavigate(const cp1251::Text& url);
    void NavigateComplete(const cp1251::Text& url);
    void DocumentComplete();
    // A frame named by ReportFrameDocuments has its document: its root element in the legacy
    // markup form.
    void FrameDocumentComplete(const cp1251::Text& frame, const cp1251::Text& markup);
    void NewWindow(NewWindowRequest& request);
    void StatusTextChanged(const cp1251::Text& text);
    void LocalLinkClicked(const cp1251::Text& url);
    // A top-level load got no answer within the answer time-out; `url` is its address.
    void AnswerTimedOut(const cp1251::Text& url);
    // A top-level load failed and the page of SetFailurePage shows it; `reason` in words.
    void LoadFailed(const cp1251::Text& url, const cp1251::Text& reason);
};
