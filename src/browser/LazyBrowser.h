// A browser made on its first request. The hidden browsers then cost no engine page (and no
// share of the renderer) in a run that never uses them, and nothing at start-up; a shown one
// lets its window be laid out and drawn before the engine starts (some tens of milliseconds).
#pragma once

#include "browser/Browser.h"

#include <QPointer>
#include <functional>
#include <vector>

class LazyBrowser : public Browser {
    Q_OBJECT
public:
    using Factory = std::function<Browser*(QObject* parent)>;

    enum class Visibility {
        Hidden,  // no view: the real browser's stays hidden
        Shown,   // View() is a frame from the start; the real browser's view goes into it
    };

    // `make` builds the real browser (as a child of this one) on the first load, post or write;
    // it gets `idleReleaseMs` (see SetIdleRelease).
    explicit LazyBrowser(Factory make, QObject* parent = nullptr, int idleReleaseMs = 0,
                         Visibility visibility = Visibility::Hidden);
    ~LazyBrowser() override;

    void Navigate(const cp1251::Text& url) override;
    void NavigateFrame(const cp1251::Text& frame, const cp1251::Text& url) override;
    void Post(const cp1251::Text& url, const cp1251::Text& frame,
              const cp1251::Text& body) override;
    void NavigateReporting(const cp1251::Text& url, RequestDone done) override;
    void PostReporting(const cp1251::Text& url, const cp1251::Text& frame, const cp1251::Text& body,
                       RequestDone done) override;
    // Before the first request: no document, as a fresh engine page has none.
    [[nodiscard]] cp1251::Text LocationUrl() const override;
    [[nodiscard]] cp1251::Text LocationName() const override;
    [[nodiscard]] cp1251::Text DocumentMarkup() const override;
    void WriteDocument(const cp1251::Text& html) override;
    // Before the first request: nothing to go forward to, nothing to stop or paste into.
    bool GoForward() override;
    bool Stop() override;
    void Paste() override;
    // Kept for the real browser until it is made.
    void ReportFrameDocuments(const cp1251::Text& frame) override;
    // Hidden: the real browser's view once made, none before. Shown: the frame, which passes the
    // focus on to the real view once that is there.
    [[nodiscard]] QWidget* View() override;
    // Kept for the real browser until it is made.
    void SetAnswerTimeout(int ms, const cp1251::Text& title) override;
    void SetFailurePage(const cp1251::Text& title) override;
    void SetZoomFactor(double factor) override;
    void SetAudioMuted(bool muted) override;
    void SetIdleRelease(int ms) override;

    [[nodiscard]] bool Made() const { return m_real != nullptr; }

private:
    Browser& Real();

    Factory m_make;
    Browser* m_real = nullptr;
    QPointer<QWidget> m_frame;  // a shown browser's; null when the window holding it is gone
    std::vector<cp1251::Text> m_reportedFrames;
    int m_answerTimeoutMs = 0;
    cp1251::Text m_noAnswerTitle;
    cp1251::Text m_failureTitle;
    double m_zoom = 1.0;
    bool m_muted = false;
    int m_idleReleaseMs = 0;
};

// How long a hidden browser stays unused before it freezes its page (and as long again before it
// discards it): a minute of idling holds no page.
inline constexpr int kHiddenIdleReleaseMs = 25000;
