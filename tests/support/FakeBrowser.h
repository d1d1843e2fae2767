// Browser for panel tests: records every request and lets a test complete documents from HTML
// fixtures through the same legacy-markup path the engine adapter uses. The records and the test
// controls are the Windows-1251 bytes, so a test checks byte for byte what would reach the server.
#pragma once

#include "browser/Browser.h"

#include <string_view>
#include <vector>

class FakeBrowser : public Browser {
    Q_OBJECT
public:
    enum class Kind { Navigate, NavigateFrame, Post, WriteDocument, Forward, Stop, Paste };
    struct Request {
        Kind kind;
        std::string frame;
        std::string url;
        std::string body;
    };

    using Browser::Browser;

    void Navigate(const cp1251::Text& url) override;
    void NavigateFrame(const cp1251::Text& frame, const cp1251::Text& url) override;
    void Post(const cp1251::Text& url, const cp1251::Text& frame,
              const cp1251::Text& body) override;
    // Recorded as Navigate and Post; the report waits until the test ends the request.
    void NavigateReporting(const cp1251::Text& url, RequestDone done) override;
    void PostReporting(const cp1251::Text& url, const cp1251::Text& frame, const cp1251::Text& body,
                       RequestDone done) override;
    [[nodiscard]] cp1251::Text LocationUrl() const override { return m_url; }
    [[nodiscard]] cp1251::Text LocationName() const override { return m_name; }
    [[nodiscard]] cp1251::Text DocumentMarkup() const override { return m_markup; }
    void WriteDocument(const cp1251::Text& html) override;
    bool GoForward() override;
    bool Stop() override;
    void Paste() override;
    void SetAnswerTimeout(int ms, const cp1251::Text& title) override {
        m_answerTimeoutMs = ms;
        m_noAnswerTitle = title.bytes();
    }
    void SetFailurePage(const cp1251::Text& title) override { m_failureTitle = title.bytes(); }
    void SetZoomFactor(double factor) override { m_zoom = factor; }
    void SetAudioMuted(bool muted) override { m_muted = muted; }
    void SetIdleRelease(int ms) override { m_idleReleaseMs = ms; }
    [[nodiscard]] int IdleReleaseMs() const { return m_idleReleaseMs; }
    [[nodiscard]] double Zoom() const { return m_zoom; }
    [[nodiscard]] bool Muted() const { return m_muted; }

    // Test controls.
    void SetLocation(const std::string& url, const std::string& name = {});
    // Parses `html` (Windows-1251) into the legacy form, makes it the document, emits
    // NavigateComplete(location) and DocumentComplete.
    void CompleteDocument(std::string_view html);
    // Parses `html` (Windows-1251) into the legacy form and emits FrameDocumentComplete for
    // `frame` when it was asked for by ReportFrameDocuments.
    void CompleteFrame(const std::string& frame, std::string_view html);
    void ReportFrameDocuments(const cp1251::Text& frame) override {
        m_reportedFrames.push_back(frame.bytes());
    }
    [[nodiscard]] const std::vector<std::string>& ReportedFrames() const {
        return m_reportedFrames;
    }
    // Makes the browser document-less (as before any load).
    void SetForwardResult(bool ok) { m_forwardOk = ok; }
    void SetStopResult(bool ok) { m_stopOk = ok; }
    [[nodiscard]] int AnswerTimeoutMs() const { return m_answerTimeoutMs; }
    [[nodiscard]] const std::string& NoAnswerTitle() const { return m_noAnswerTitle; }
    [[nodiscard]] const std::string& FailureTitle() const { return m_failureTitle; }

    // Requests whose report has not come yet, oldest first; EndOldest reports the first.
    [[nodiscard]] std::size_t Unreported() const { return m_unreported.size(); }
    bool EndOldest(const RequestReport& report = {RequestReport::End::Answered, {}});

    [[nodiscard]] const std::vector<Request>& Requests() const { return m_requests; }
    // The URLs of the requests of one kind, in order.
    [[nodiscard]] std::vector<std::string> Urls(Kind kind) const;
    void ClearRequests() { m_requests.clear(); }

private:
    std::vector<std::string> m_reportedFrames;
    std::vector<Request> m_requests;
    std::vector<RequestDone> m_unreported;
    cp1251::Text m_url;
    cp1251::Text m_name;
    cp1251::Text m_markup;
    bool m_forwardOk = true;
    bool m_stopOk = true;
    int m_answerTimeoutMs = 0;
    std::string m_noAnswerTitle;
    std::string m_failureTitle;
    double m_zoom = 1.0;
    bool m_muted = false;
    int m_idleReleaseMs = 0;
};
