/*
 * Puts off building the engine browser until a load, post or write needs it. Those calls go
 * through Real(), which runs the factory once and returns the same browser afterwards; the other
 * calls use the browser only if it exists. Setters store their values, so Real() can replay them
 * into the new browser. Its signals are re-emitted from this object, so listeners connect here
 * before it exists.
 */
#include "browser/LazyBrowser.h"

#include <QVBoxLayout>
#include <QWidget>

LazyBrowser::LazyBrowser(Factory make, QObject* parent, int idleReleaseMs, Visibility visibility)
    : Browser(parent), m_make(std::move(make)), m_idleReleaseMs(idleReleaseMs) {
    if (visibility == Visibility::Shown) {
        m_frame = new QWidget();  // the window that lays it out takes it
        auto* layout = new QVBoxLayout(m_frame);
        layout->setContentsMargins(0, 0, 0, 0);
    }
}

LazyBrowser::~LazyBrowser() {
    // The QPointer is null if the window has already deleted the frame, and deleting null does
    // nothing. The real browser, a child of this object, is deleted later, by the QObject
    // destructor.
    delete m_frame;  // with the real view in it, before the real browser's page goes
}

Browser& LazyBrowser::Real() {
    if (m_real == nullptr) {
        m_real = m_make(this);
        // The name is copied once, at creation; renaming this object later does not rename the
        // real browser.
        m_real->setObjectName(objectName());
        if (QWidget* view = m_real->View()) {
            // Null for a hidden browser, and also for a shown one whose window has gone: both take
            // the branch that hides the view.
            if (m_frame) {
                // The window's focus, active or not: it comes back there on activation.
                const bool focused = m_frame->window()->focusWidget() == m_frame;
                // The layout makes the view a child of the frame, so deleting the frame deletes
                // the view too.
                m_frame->layout()->addWidget(view);
                view->show();
                m_frame->setFocusProxy(view);
                if (focused)
                    view->setFocus(Qt::OtherFocusReason);
            } else {
                view->hide();  // a hidden browser stays hidden
            }
        }
        // Connected before any setting or request reaches the real browser, so no signal that
        // those cause is lost.
        connect(m_real, &Browser::BeforeNavigate, this, &Browser::BeforeNavigate);
        connect(m_real, &Browser::NavigateComplete, this, &Browser::NavigateComplete);
        connect(m_real, &Browser::DocumentComplete, this, &Browser::DocumentComplete);
        connect(m_real, &Browser::FrameDocumentComplete, this, &Browser::FrameDocumentComplete);
        // Direct, so a handler's answer in the request reaches the real browser.
        connect(m_real, &Browser::NewWindow, this, &Browser::NewWindow, Qt::DirectConnection);
        connect(m_real, &Browser::StatusTextChanged, this, &Browser::StatusTextChanged);
        connect(m_real, &Browser::AnswerTimedOut, this, &Browser::AnswerTimedOut);
        connect(m_real, &Browser::LocalLinkClicked, this, &Browser::LocalLinkClicked);
        connect(m_real, &Browser::LoadFailed, this, &Browser::LoadFailed);
        // Replays the stored settings. Where no setter was called the member defaults go in, such
        // as zoom 1.0 and sound on.
        m_real->SetAnswerTimeout(m_answerTimeoutMs, m_noAnswerTitle);
        m_real->SetFailurePage(m_failureTitle);
        m_real->SetZoomFactor(m_zoom);
        m_real->SetAudioMuted(m_muted);
        m_real->SetIdleRelease(m_idleReleaseMs);
        for (const cp1251::Text& frame : m_reportedFrames)
            m_real->ReportFrameDocuments(frame);
        // From now on ReportFrameDocuments calls the real browser directly, so the list is not
        // filled again.
        m_reportedFrames.clear();
    }
    return *m_real;
}

// Calls add up, where a setter keeps only its last value: two frames reported before the first
// load give two calls in Real(), in the same order.
void LazyBrowser::ReportFrameDocuments(const cp1251::Text& frame) {
    if (m_real != nullptr)
        m_real->ReportFrameDocuments(frame);
    else
        m_reportedFrames.push_back(frame);
}

void LazyBrowser::SetAnswerTimeout(int ms, const cp1251::Text& title) {
    m_answerTimeoutMs = ms;
    m_noAnswerTitle = title;
    if (m_real != nullptr)
        m_real->SetAnswerTimeout(ms, title);
}

void LazyBrowser::SetFailurePage(const cp1251::Text& title) {
    m_failureTitle = title;
    if (m_real != nullptr)
        m_real->SetFailurePage(title);
}

void LazyBrowser::SetZoomFactor(double factor) {
    m_zoom = factor;
    if (m_real != nullptr)
        m_real->SetZoomFactor(factor);
}

void LazyBrowser::SetAudioMuted(bool muted) {
    m_muted = muted;
    if (m_real != nullptr)
        m_real->SetAudioMuted(muted);
}

void LazyBrowser::SetIdleRelease(int ms) {
    m_idleReleaseMs = ms;
    if (m_real != nullptr)
        m_real->SetIdleRelease(ms);
}

void LazyBrowser::Navigate(const cp1251::Text& url) {
    Real().Navigate(url);
}

void LazyBrowser::NavigateFrame(const cp1251::Text& frame, const cp1251::Text& url) {
    Real().NavigateFrame(frame, url);
}

void LazyBrowser::Post(const cp1251::Text& url, const cp1251::Text& frame,
                       const cp1251::Text& body) {
    Real().Post(url, frame, body);
}

void LazyBrowser::NavigateReporting(const cp1251::Text& url, RequestDone done) {
    Real().NavigateReporting(url, std::move(done));
}

void LazyBrowser::PostReporting(const cp1251::Text& url, const cp1251::Text& frame,
                                const cp1251::Text& body, RequestDone done) {
    Real().PostReporting(url, frame, body, std::move(done));
}

// Reading never builds the browser: without one, this and the next two queries return empty text.
cp1251::Text LazyBrowser::LocationUrl() const {
    return m_real != nullptr ? m_real->LocationUrl() : cp1251::Text();
}

cp1251::Text LazyBrowser::LocationName() const {
    return m_real != nullptr ? m_real->LocationName() : cp1251::Text();
}

cp1251::Text LazyBrowser::DocumentMarkup() const {
    return m_real != nullptr ? m_real->DocumentMarkup() : cp1251::Text();
}

void LazyBrowser::WriteDocument(const cp1251::Text& html) {
    Real().WriteDocument(html);
}

bool LazyBrowser::GoForward() {
    return m_real != nullptr && m_real->GoForward();
}

// True when there is no real browser, while GoForward gives false then.
bool LazyBrowser::Stop() {
    return m_real == nullptr || m_real->Stop();
}

void LazyBrowser::Paste() {
    if (m_real != nullptr)
        m_real->Paste();
}

QWidget* LazyBrowser::View() {
    if (m_frame)
        return m_frame;
    // A hidden browser's answer changes from null once Real() has run, so callers should not keep
    // an early result.
    return m_real != nullptr ? m_real->View() : nullptr;
}
