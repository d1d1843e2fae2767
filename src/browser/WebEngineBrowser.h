// Browser on Qt WebEngine: the only code of the program that includes QtWebEngine headers.
//
// Events:
// - BeforeNavigate(url): every navigation of the top document the engine is about to start
//   (links, scripts, our own Navigate/Post), not frame navigations.
// - NavigateComplete(url): a top-level load ended (succeeded, or failed with the engine's or
//   the server's error page); url is LocationUrl() then. Loads stopped or superseded by another
//   navigation report nothing. Frame loads report nothing.
// - DocumentComplete(): right after NavigateComplete, once the document's markup has been read
//   (DocumentMarkup() holds it). Never for a document written by WriteDocument: a rebuilt page
//   is not reported again, so it is never rebuilt twice.
// - NewWindow(request): a page asks for a window; openIn = another WebEngineBrowser takes the
//   page over (a non-engine browser is sent to the URL instead), cancel drops it, neither opens
//   a plain window of the engine's own.
// - StatusTextChange(text): the address of the link under the mouse (empty when it leaves).
// - LocalLinkClicked(url): a link below kLocalLinkPrefix was followed; nothing is loaded and no
//   BeforeNavigate is reported.
// - AnswerTimedOut(url): see Browser::SetAnswerTimeout; NavigateComplete and DocumentComplete
//   of the page shown instead follow.
// - LoadFailed(url, reason): see Browser::SetFailurePage; instead of NavigateComplete and
//   DocumentComplete of the engine's error page, those of ours follow.
//
// Reports (NavigateReporting, PostReporting): a top-level load is Answered when it succeeded
// with a status below 400, Failed when it failed, had an error status or no answer within the
// answer time-out, Dropped when stopped or superseded by another top-level load. A frame post is
// reported when the frame queue lets it go (answered, Failed after the queue's 5 s, Dropped for a
// missing frame), and Dropped when its top document is replaced before that.
//
// NavigateFrame and frame posts go through one FIFO queue in the top document (see
// WebEngineFrameQueue.js): each waits until the server has answered the request before it (the
// frame shows the answer's document; its images are not waited for), at most 5 s, so requests
// reach the server in the order issued, across frames too. While a top-level load is under way
// the requests are held and go, in order, into the new top document once it exists, so they
// reach its frames after the frames' own first loads. Frame documents are fetched with
// "Cache-Control: no-cache". A request for a frame the page lacks is dropped.
#pragma once

#include "browser/Browser.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <map>
#include <memory>
#include <vector>

struct ProxySetting;
class QTimer;
class QWebEngineProfile;
class QWebEngineView;
class QWebEngineLoadingInfo;
class QWebEngineNewWindowRequest;
class QWebEnginePage;

// Sets the engine's command-line flags before the QApplication exists: the flags this closed
// network needs (no background networking, no component updates), one renderer process per
// site, no throttling of hidden pages, and --no-sandbox only when the program runs as root (the
// engine refuses root with its sandbox on). Flags already in QTWEBENGINE_CHROMIUM_FLAGS are kept.
// Also shares OpenGL contexts, which the engine wants set before the QApplication.
void PrepareEngineEnvironment();

// The engine takes the application proxy once, when its first object is made: call before the
// first profile. None leaves the engine as it is.
void UseEngineProxy(const ProxySetting& proxy);

// The profile all browsers of the program share (one cookie store, one cache). With an empty
// `storageDir` the profile is off the record (nothing written to disk, used by tests); otherwise
// cookies and cache live under `storageDir`. Destroy every browser before its profile.
QWebEngineProfile* MakeBrowserProfile(const QString& storageDir, QObject* parent = nullptr);

class WebEngineBrowser : public Browser {
    Q_OBJECT
public:
    // `profile` must outlive the browser. The view has no parent widget: the window that shows
    // it puts View() into its layout; hidden browsers are never shown.
    explicit WebEngineBrowser(QWebEngineProfile* profile, QObject* parent = nullptr);
    ~WebEngineBrowser() override;

    void Navigate(const cp1251::Text& url) override;
    void NavigateFrame(const cp1251::Text& frame, const cp1251::Text& url) override;
    void Post(const cp1251::Text& url, const cp1251::Text& frame,
              const cp1251::Text& body) override;
    void NavigateReporting(const cp1251::Text& url, RequestDone done) override;
    void PostReporting(const cp1251::Text& url, const cp1251::Text& frame, const cp1251::Text& body,
                       RequestDone done) override;
    [[nodiscard]] cp1251::Text LocationUrl() const override;
    [[nodiscard]] cp1251::Text LocationName() const override;
    [[nodiscard]] cp1251::Text DocumentMarkup() const override { return m_markup; }
    void WriteDocument(const cp1251::Text& html) override;
    bool GoForward() override;
    bool Stop() override;
    void Paste() override;
    [[nodiscard]] QWidget* View() override;
    void SetZoomFactor(double factor) override;
    void SetAudioMuted(bool muted) override;
    void SetAnswerTimeout(int ms, const cp1251::Text& title) override;
    void SetFailurePage(const cp1251::Text& title) override;
    void SetIdleRelease(int ms) override;
    void ReportFrameDocuments(const cp1251::Text& frame) override;

    [[nodiscard]] QWebEnginePage* Page() const;

private:
    class EnginePage;
    class Interceptor;

    void OnLoadingChanged(const QWebEngineLoadingInfo& info);
    void OnNewWindow(QWebEngineNewWindowRequest& request);
    // A reported frame's document ("[name, outer markup]" as JSON).
    void OnFrameDocument(const QString& json);
    // The new top document exists (reported by the script injected into it).
    void OnDocumentCreated();
    void OnNoAnswer();
    // Our page in place of the load of `url` that failed for `reason`, at that address.
    void ShowOwnPage(const QString& title, const QUrl& url, const cp1251::Text& reason);
    void Retry();
    void ForgetPost();
    void RunFrameQueue(const QString& call);
    // Runs a frame queue call now, or holds it while the top document is being replaced.
    void QueueFrameCall(const QString& call);
    void ReleaseFrameCalls();
    void BeginReplacement();
    void EndReplacement();
    // The frame queue call of a post; `report` names the report token ("" for none).
    [[nodiscard]] QString FramePostCall(const cp1251::Text& url, const cp1251::Text& frame,
                                        const cp1251::Text& body, const QString& report) const;
    // A top-level load is issued: the reported one before it, if any, is over.
    void TopLoadIssued(RequestDone done);
    void EndTopReport(RequestReport report);
    void OnFrameReport(const QString& idAndEnd);
    void DropFrameReports();
    // The page is in use: back to active if it was frozen, the idle time begins anew.
    void Touch();
    [[nodiscard]] bool Discarded() const;
    // The next step of giving an idle page back: frozen, then discarded.
    void ReleaseIdlePage();

    QWebEngineProfile* m_profile;
    QPointer<QWebEngineView> m_view;
    EnginePage* m_page;
    std::unique_ptr<Interceptor> m_interceptor;
    std::vector<QPointer<QWebEngineView>> m_ownWindows;  // windows opened for the engine
    cp1251::Text m_markup;
    bool m_written = false;  // the document is one WriteDocument wrote
    unsigned m_readSerial = 0;
    // A top-level load has started and its document does not exist yet.
    bool m_replacing = false;
    QStringList m_heldFrameCalls;  // frame queue calls made meanwhile, oldest first
    QTimer* m_answerTimer;
    QUrl m_loadingUrl;  // of the latest top-level navigation
    QString m_noAnswerTitle;
    bool m_ownPageComing = false;  // the no-answer or failure page is about to load
    QString m_failureTitle;
    // Our page is shown: its "Повторить" loads m_failedUrl again, the way it was asked for.
    bool m_ownPageShown = false;
    QUrl m_failedUrl;
    QUrl m_postedUrl;  // of the latest top-level post, with its body
    QByteArray m_postedBody;

    // The reported top-level load; `topLoadStarted`: its load has started, so the next end is
    // its own.
    RequestDone m_topDone;
    bool m_topLoadStarted = false;
    // Reported frame posts by id; `inDocument`: the call went into the current top document
    // (not held for the next one).
    struct FrameReport {
        RequestDone done;
        bool inDocument = false;
    };
    std::map<quint64, FrameReport> m_frameReports;
    std::vector<quint64> m_heldReports;  // ids of the held calls, in m_heldFrameCalls' order
    quint64 m_lastReportId = 0;
    QTimer* m_idleTimer;           // runs while the page is unused and not yet discarded
    QStringList m_reportedFrames;  // of ReportFrameDocuments
};

// The byte form of a program URL the engine takes: bytes >= 0x80, controls and spaces as %XX
// of their Windows-1251 value, everything else as it is. `DecodeEngineUrl` is its inverse.
[[nodiscard]] QByteArray EncodeEngineUrl(const cp1251::Text& url);
[[nodiscard]] cp1251::Text DecodeEngineUrl(const QByteArray& encoded);
