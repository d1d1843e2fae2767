#include "browser/Browser.h"

namespace {

void ReportLater(Browser* browser, RequestDone done) {
    if (!done)
        return;
    QMetaObject::invokeMethod(
        browser,
        [done = std::move(done)] {
            done({RequestReport::End::Unknown, {}});
        },
        Qt::QueuedConnection);
}

}  // namespace

void Browser::NavigateReporting(const std::string& url, RequestDone done) {
    Navigate(url);
    ReportLater(this, std::move(done));
}

void Browser::PostReporting(const std::string& url, const std::string& frame,
                            const std::string& body, RequestDone done) {
    Post(url, frame, body);
    ReportLater(this, std::move(done));
}

void Browser::ReportFrameDocuments(const std::string&) {}
