// How long a map move's three frame requests take to reach the server when the images of the
// frame pages come late. The move is that of "Магазин": two moves into "main", then the "online"
// list, against a local frameset whose every frame page shows an image answered after a delay.
//   xvfb-run bin/bench_frame_queue [--rounds N] [--image-delay MS]
// For images at once and images after MS, prints the median and the largest time from the move
// to the arrival of its third request, and the largest gap between two of its requests.
#include "browser/WebEngineBrowser.h"

#include <httplib.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWebEngineProfile>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The value is the argument after the first match; a name that stands last has none and gives the
// fallback. atoi turns text that is no number into 0, so main clamps the results.
int IntArg(int argc, char** argv, const char* name, int fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return std::atoi(argv[i + 1]);
    return fallback;
}

// Polls `done` about every 2 ms and runs the Qt event loop in between, without which the browser
// could not go on loading. The poll step does not blur the measured arrivals, as the server's
// threads stamp those themselves.
bool RunUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

void Pause(int ms) {
    RunUntil([] { return false; }, ms);
}

// The frameset and its pages; records when each request for a page arrived.
class Site {
public:
    Site() {
        // A delayed image keeps its thread asleep for the whole delay, so the pool needs threads
        // to spare for the page requests being timed.
        m_server.new_task_queue = [] { return new httplib::ThreadPool(16); };
        m_server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            // A page taken from the cache would never reach the server and would count as lost.
            res.set_header("Cache-Control", "no-store");
            if (req.path == "/") {
                res.set_content(
                    "<html><frameset cols='*,200'><frame name=main src='room.html'>"
                    "<frame name=online src='list.html'></frameset></html>",
                    "text/html");
                return;
            }
            if (req.path == "/slow.gif") {
                std::this_thread::sleep_for(std::chrono::milliseconds(m_imageDelayMs.load()));
                res.set_content("GIF89a", "image/gif");
                return;
            }
            {
                // Handlers run on the pool's threads while the main thread looks arrivals up, so
                // both sides take the lock. The stamp is set before the answer is built.
                std::lock_guard<std::mutex> hold(m_lock);
                m_arrived[req.target] = Clock::now();
            }
            // The running number gives every served page an image address of its own, so no page
            // can reuse an image already loaded.
            res.set_content("<html><body><img src='slow.gif?" + std::to_string(++m_images) + "'>" +
                                req.target + "</body></html>",
                            "text/html");
        });
        // One request per connection: an idle open connection would hold a pool thread.
        m_server.set_keep_alive_max_count(1);
        // Bound before the thread starts, so Origin() has the port as soon as the constructor
        // returns.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    // stop() makes the listening call return; only then can join() finish.
    ~Site() {
        m_server.stop();
        m_thread.join();
    }
    [[nodiscard]] std::string Origin() const {
        return "http://127.0.0.1:" + std::to_string(m_port);
    }
    void SetImageDelay(int ms) { m_imageDelayMs = ms; }
    // `target` is the path with its query, as the server received it. `at` stays untouched when
    // nothing has arrived.
    [[nodiscard]] bool Arrived(const std::string& target, Clock::time_point& at) const {
        std::lock_guard<std::mutex> hold(m_lock);
        const auto it = m_arrived.find(target);
        if (it == m_arrived.end())
            return false;
        at = it->second;
        return true;
    }

private:
    httplib::Server m_server;
    std::atomic<int> m_imageDelayMs{0};
    std::atomic<int> m_images{0};
    mutable std::mutex m_lock;
    std::map<std::string, Clock::time_point> m_arrived;
    int m_port = 0;
    std::thread m_thread;
};

long long Ms(Clock::duration d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = std::max(1, IntArg(argc, argv, "--rounds", 10));
    const int slowMs = std::max(0, IntArg(argc, argv, "--image-delay", 2000));
    PrepareEngineEnvironment();
    QApplication app(argc, argv);
    Site site;
    QWebEngineProfile* profile = MakeBrowserProfile(QString(), &app);
    int failures = 0;
    {
        // Lives in this inner block so that the browser is gone before its profile is deleted
        // below.
        WebEngineBrowser b(profile);
        bool complete = false;
        QObject::connect(&b, &Browser::DocumentComplete, [&] { complete = true; });
        b.Navigate(cp1251::Text::FromBytes(site.Origin() + "/"));
        if (!RunUntil([&] { return complete; }, 20000)) {
            std::fprintf(stderr, "the frameset did not load\n");
            return 1;
        }
        // Counts on across both delays: with 10 rounds the first delay uses moves 1 to 10, the
        // second 11 to 20. A repeated number would find its old arrival in the site's map and end
        // the wait at once.
        int move = 0;
        for (const int delay : {0, slowMs}) {
            site.SetImageDelay(delay);
            std::vector<long long> totals;
            long long widestGap = 0;
            for (int r = 0; r < rounds; ++r) {
                Pause(delay + 300);  // the images of the round before are in
                const std::string n = std::to_string(++move);
                const std::vector<std::string> targets = {"/room.html?level100=" + n,
                                                          "/room.html?level102=" + n,
                                                          "/list.html?online=" + n};
                const auto start = Clock::now();
                // The three calls follow each other with no event loop run between them. The
                // leading "/" is cut to give a relative address, while the site records the target
                // with it.
                b.NavigateFrame("main"_gt, cp1251::Text::FromBytes(targets[0].substr(1)));
                b.NavigateFrame("main"_gt, cp1251::Text::FromBytes(targets[1].substr(1)));
                b.NavigateFrame("online"_gt, cp1251::Text::FromBytes(targets[2].substr(1)));
                std::vector<Clock::time_point> at(3);
                // Waits for the third request only; the first two must be in by then, and in
                // order. A late, lost or overtaken one makes the round a failure, left out of the
                // times.
                if (!RunUntil([&] { return site.Arrived(targets[2], at[2]); }, 30000) ||
                    !site.Arrived(targets[0], at[0]) || !site.Arrived(targets[1], at[1]) ||
                    at[0] > at[1] || at[1] > at[2]) {
                    ++failures;
                    continue;
                }
                totals.push_back(Ms(at[2] - start));
                // For arrivals 10, 30 and 75 ms after the move, the total is 75 and the widest gap
                // 45.
                widestGap = std::max({widestGap, Ms(at[1] - at[0]), Ms(at[2] - at[1])});
            }
            // With no good round there is no median to index.
            if (totals.empty())
                continue;
            std::sort(totals.begin(), totals.end());
            // For 10 rounds the median is element 5 of the sorted times, the upper of the two
            // middle ones.
            std::printf(
                "images after %4d ms: move to third request median %lld ms, max %lld ms; "
                "widest gap between requests %lld ms (%zu rounds)\n",
                delay, totals[totals.size() / 2], totals.back(), widestGap, totals.size());
        }
    }
    if (failures > 0)
        std::printf("%d rounds lost a request or its order\n", failures);
    delete profile;
    return failures == 0 ? 0 : 1;
}
