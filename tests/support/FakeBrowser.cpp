#include "support/FakeBrowser.h"

#include <algorithm>

#include "browser/LegacyMarkup.h"

void FakeBrowser::Navigate(const std::string& url) {
    m_requests.push_back({Kind::Navigate, {}, url, {}});
    emit BeforeNavigate(url);
}

void FakeBrowser::NavigateFrame(const std::string& frame, const std::string& url) {
    m_requests.push_back({Kind::NavigateFrame, frame, url, {}});
}

void FakeBrowser::Post(const std::string& url, const std::string& frame, const std::string& body) {
    m_requests.push_back({Kind::Post, frame, url, body});
    if (frame.empty())
        emit BeforeNavigate(url);
}

void FakeBrowser::NavigateReporting(const std::string& url, RequestDone done) {
    Navigate(url);
    m_unreported.push_back(std::move(done));
}

void FakeBrowser::PostReporting(const std::string& url, const std::string& frame,
                                const std::string& body, RequestDone done) {
    Post(url, frame, body);
    m_unreported.push_back(std::move(done));
}

bool FakeBrowser::EndOldest(const RequestReport& report) {
    if (m_unreported.empty())
        return false;
    RequestDone done = std::move(m_unreported.front());
    m_unreported.erase(m_unreported.begin());
    if (done)
        done(report);
    return true;
}

void FakeBrowser::WriteDocument(const std::string& html) {
    m_requests.push_back({Kind::WriteDocument, {}, m_url, html});
    m_markup = ToLegacyMarkup(html);
}

bool FakeBrowser::GoForward() {
    m_requests.push_back({Kind::Forward, {}, {}, {}});
    return m_forwardOk;
}

bool FakeBrowser::Stop() {
    m_requests.push_back({Kind::Stop, {}, {}, {}});
    return m_stopOk;
}

void FakeBrowser::Paste() {
    m_requests.push_back({Kind::Paste, {}, {}, {}});
}

void FakeBrowser::SetLocation(const std::string& url, const std::string& name) {
    m_url = url;
    m_name = name.empty() ? url : name;
}

void FakeBrowser::CompleteDocument(std::string_view html) {
    m_markup = ToLegacyMarkup(html);
    emit NavigateComplete(m_url);
    emit DocumentComplete();
}

void FakeBrowser::CompleteFrame(const std::string& frame, std::string_view html) {
    if (std::find(m_reportedFrames.begin(), m_reportedFrames.end(), frame) ==
        m_reportedFrames.end())
        return;
    emit FrameDocumentComplete(frame, cp1251::Text::FromBytes(ToLegacyMarkup(html)));
}

std::vector<std::string> FakeBrowser::Urls(Kind kind) const {
    std::vector<std::string> urls;
    for (const Request& r : m_requests)
        if (r.kind == kind)
            urls.push_back(r.url);
    return urls;
}
