// A thread that runs the asynchronous requests side by side on one curl multi handle and hands
// each answer to `deliver`, which runs it on the window's thread, as soon as its request ends:
// a stalled host holds up only its own requests. The thread starts with the first request, so a
// client that is only used blocking has none.
#pragma once

#include "net/CurlTransfer.h"
#include "net/HttpClient.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class FetchWorker {
public:
    // Runs a task on the thread that should see the answers. Empty: the worker thread runs them.
    using Deliver = std::function<void(std::function<void()>)>;

    // `options` outlives the worker.
    FetchWorker(const CurlRequestOptions& options, Deliver deliver);
    // Ends the requests in progress at once and drops the waiting ones; no `done` is called from
    // here on, also not for an answer already handed to `deliver`. Runs on the thread the
    // delivered answers run on.
    ~FetchWorker();
    FetchWorker(const FetchWorker&) = delete;
    FetchWorker& operator=(const FetchWorker&) = delete;

    void Enqueue(const std::string& url, HttpDone done);

private:
    struct Job {
        std::string url;
        HttpDone done;
    };
    // `alive` is taken on the owner's thread, so the worker never reads m_alive itself.
    void Work(const std::weak_ptr<const bool>& alive);
    void Hand(const std::weak_ptr<const bool>& alive, HttpDone done, HttpReply reply) const;

    const CurlRequestOptions& m_options;
    Deliver m_deliver;
    std::atomic<bool> m_stopping{false};
    // Alive while the worker is; a delivered answer runs only if it still is.
    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
    std::mutex m_mutex;
    std::deque<Job> m_jobs;    // asked for, not yet on the multi handle
    CURLM* m_multi = nullptr;  // made with the thread; curl_multi_wakeup ends its wait
    std::thread m_thread;
};
