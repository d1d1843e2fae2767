/*
 * Stands in for a browser without loading anything: requests are appended to one record, and the
 * page changes only when the test completes or writes a document. Callbacks of the reporting
 * requests wait in m_unreported until EndOldest runs them, first in, first out.
 */
#include "support/FakeBrowser.h"

#include <algorithm>

#include "browser/LegacyMarkup.h"

void FakeBrowser::Navigate(const cp1251::Text& url) {
    // Recorded before the signal, so a slot on BeforeNavigate already finds the request in
    // Requests().
    m_requests.push_back({Kind::Navigate, {}, url.bytes(), {}});
    emit BeforeNavigate(url);
}

void FakeBrowser::NavigateFrame(const cp1251::Text& frame, const cp1251::Text& url) {
    m_requests.push_back({Kind::NavigateFrame, frame.bytes(), url.bytes(), {}});
}

void FakeBrowser::Post(const cp1251::Text& url, const cp1251::Text& frame,
                       const cp1251::Text& body) {
    m_requests.push_back({Kind::Post, frame.bytes(), url.bytes(), body.bytes()});
    // A post into a named frame is recorded without a signal; only an empty frame, the page
    // itself, announces one.
    if (frame.empty())
        emit BeforeNavigate(url);
}

void FakeBrowser::NavigateReporting(const cp1251::Text& url, RequestDone done) {
    Navigate(url);
    m_unreported.push_back(std::move(done));
}

void FakeBrowser::PostReporting(const cp1251::Text& url, const cp1251::Text& frame,
                                const cp1251::Text& body, RequestDone done) {
    Post(url, frame, body);
    m_unreported.push_back(std::move(done));
}

bool FakeBrowser::EndOldest(const RequestReport& report) {
    if (m_unreported.empty())
        return false;
    // Taken off the queue before it runs, since `done` may start another reporting request and so
    // change the vector.
    RequestDone done = std::move(m_unreported.front());
    m_unreported.erase(m_unreported.begin());
    if (done)
        done(report);
    return true;
}

void FakeBrowser::WriteDocument(const cp1251::Text& html) {
    m_requests.push_back({Kind::WriteDocument, {}, m_url.bytes(), html.bytes()});
    m_markup = cp1251::Text::FromBytes(ToLegacyMarkup(html.bytes()));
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
    m_url = cp1251::Text::FromBytes(url);
    m_name = cp1251::Text::FromBytes(name.empty() ? url : name);
}

void FakeBrowser::CompleteDocument(std::string_view html) {
    // The markup has to be in place first, because slots on the two signals may read
    // DocumentMarkup().
    m_markup = cp1251::Text::FromBytes(ToLegacyMarkup(html));
    emit NavigateComplete(m_url);
    emit DocumentComplete();
}

void FakeBrowser::CompleteFrame(const std::string& frame, std::string_view html) {
    // A frame not named to ReportFrameDocuments is passed over silently; DocumentMarkup() stays as
    // it was either way.
    if (std::find(m_reportedFrames.begin(), m_reportedFrames.end(), frame) ==
        m_reportedFrames.end())
        return;
    emit FrameDocumentComplete(cp1251::Text::FromBytes(frame),
                               cp1251::Text::FromBytes(ToLegacyMarkup(html)));
}

std::vector<std::string> FakeBrowser::Urls(Kind kind) const {
    std::vector<std::string> urls;
    for (const Request& r : m_requests)
        if (r.kind == kind)
            urls.push_back(r.url);
    return urls;
}
