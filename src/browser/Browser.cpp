/*
 * Gives browsers that cannot track a request a default: hand it on, then report Unknown.
 */
#include "browser/Browser.h"

namespace {

void ReportLater(Browser* browser, RequestDone done) {
    if (!done)
        return;
    // Queued, so the callback runs after the issuing call has returned; Qt discards it if the
    // browser is destroyed first.
    QMetaObject::invokeMethod(
        browser,
        [done = std::move(done)] {
            done({RequestReport::End::Unknown, {}});
        },
        Qt::QueuedConnection);
}

}  // namespace

void Browser::NavigateReporting(const cp1251::Text& url, RequestDone done) {
    Navigate(url);
    ReportLater(this, std::move(done));
}

void Browser::PostReporting(const cp1251::Text& url, const cp1251::Text& frame,
                            const cp1251::Text& body, RequestDone done) {
    Post(url, frame, body);
    ReportLater(this, std::move(done));
}

void Browser::ReportFrameDocuments(const cp1251::Text&) {}
