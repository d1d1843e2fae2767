// A thread that runs blocking fetches one after another and hands each answer to `deliver`,
// which runs it on the window's thread. The thread starts with the first fetch, so a client that
// is only used blocking has none.
#pragma once

#include "net/HttpClient.h"

#include <atomic>
#include <condition_variable>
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
    // The blocking fetch; throws on failure (the error text is what() of the exception).
    using Fetch = std::function<std::string(const std::string& url)>;

    FetchWorker(Fetch fetch, Deliver deliver);
    // Drops the waiting fetches and waits for the one in progress; no `done` is called from here
    // on, also not for an answer already handed to `deliver`. Runs on the thread the delivered
    // answers run on.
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

    Fetch m_fetch;
    Deliver m_deliver;
    std::atomic<bool> m_stopping{false};
    // Alive while the worker is; a delivered answer runs only if it still is.
    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    std::thread m_thread;
};
