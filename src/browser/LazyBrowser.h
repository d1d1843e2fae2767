// A browser made on its first request. The hidden browsers then cost no engine page (and no
// share of the renderer) in a run that never uses them, and nothing at start-up.
#pragma once

#include "browser/Browser.h"

#include <functional>

class LazyBrowser : public Browser {
    Q_OBJECT
public:
    using Factory = std::function<Browser*(QObject* parent)>;

    // `make` builds the real browser (as a child of this one) on the first load, post or write;
    // it gets `idleReleaseMs` (see SetIdleRelease).
    explicit LazyBrowser(Factory make, QObject* parent = nullptr, int idleReleaseMs = 0);

    void Navigate(const std::string& url) override;
    void NavigateFrame(const std::string& frame, const std::string& url) override;
    void Post(const std::string& url, const std::string& frame, const std::string& body) override;
    void NavigateReporting(const std::string& url, RequestDone done) override;
    void PostReporting(const std::string& url, const std::string& frame, const std::string& body,
                       RequestDone done) override;
    // Before the first request: no document, as a fresh engine page has none.
    [[nodiscard]] std::string LocationUrl() const override;
    [[nodiscard]] std::string LocationName() const override;
    [[nodiscard]] std::string DocumentMarkup() const override;
    void WriteDocument(const std::string& html) override;
    // Before the first request: nothing to go forward to, nothing to stop or paste into.
    bool GoForward() override;
    bool Stop() override;
    void Paste() override;
    [[nodiscard]] QWidget* View() override;
    // Kept for the real browser until it is made.
    void SetAnswerTimeout(int ms, const std::string& title) override;
    void SetFailurePage(const std::string& title) override;
    void SetZoomFactor(double factor) override;
    void SetAudioMuted(bool muted) override;
    void SetIdleRelease(int ms) override;

    [[nodiscard]] bool Made() const { return m_real != nullptr; }

private:
    Browser& Real();

    Factory m_make;
    Browser* m_real = nullptr;
    int m_answerTimeoutMs = 0;
    std::string m_noAnswerTitle;
    std::string m_failureTitle;
    double m_zoom = 1.0;
    bool m_muted = false;
    int m_idleReleaseMs = 0;
};

// How long a hidden browser stays unused before it freezes its page (and as long again before it
// discards it): a minute of idling holds no page.
inline constexpr int kHiddenIdleReleaseMs = 25000;
