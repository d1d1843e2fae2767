/*
 * Runs queued GETs together on one thread. Enqueue adds a job under the mutex and wakes the multi
 * handle; Work takes the jobs, drives their transfers and passes each outcome to Hand, which calls
 * `done` itself or through the deliver function. The mutex guards the queue and the creation of
 * the multi handle, while the running transfers belong to Work alone.
 */
#include "net/FetchWorker.h"

#include <map>

namespace {

// The longest wait for activity; curl waits less when a request's time-out comes sooner, and a
// new request or the end wakes it at once.
constexpr int kPollMs = 1000;

}  // namespace

FetchWorker::FetchWorker(const CurlRequestOptions& options, Deliver deliver)
    : m_options(options), m_deliver(std::move(deliver)) {}

FetchWorker::~FetchWorker() {
    // Goes first: answers already delivered but not yet run then find their token expired and skip
    // `done`.
    m_alive.reset();
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_jobs.clear();
        if (m_multi != nullptr)
            curl_multi_wakeup(m_multi);
    }
    if (m_thread.joinable())
        m_thread.join();
    // Only after the join, as Work uses the multi handle to its last step.
    if (m_multi != nullptr)
        curl_multi_cleanup(m_multi);
}

void FetchWorker::Enqueue(const std::string& url, HttpDone done) {
    std::unique_lock lock(m_mutex);
    // The multi handle is made before the thread that uses it. If that fails, no thread exists, so
    // the next request tries again.
    if (!m_thread.joinable()) {
        m_multi = curl_multi_init();
        if (m_multi == nullptr) {
            // Released first, since a `done` run directly may call Enqueue, which takes this
            // mutex.
            lock.unlock();
            Hand(m_alive, std::move(done), HttpReply{false, {}, "HTTP client not available"});
            return;
        }
        m_thread = std::thread([this, alive = std::weak_ptr<const bool>(m_alive)] { Work(alive); });
    }
    m_jobs.push_back({url, std::move(done)});
    // A wakeup sent while Work is not polling ends its next poll at once, so the job never waits
    // out kPollMs.
    curl_multi_wakeup(m_multi);
}

void FetchWorker::Hand(const std::weak_ptr<const bool>& alive, HttpDone done,
                       HttpReply reply) const {
    if (m_stopping.load())
        return;
    // The task captures no `this`, so it may outlive the worker.
    if (m_deliver)
        m_deliver([alive, done = std::move(done), reply = std::move(reply)] {
            if (alive.lock())
                done(reply);
        });
    else
        done(reply);
}

void FetchWorker::Work(const std::weak_ptr<const bool>& alive) {
    struct Running {
        std::unique_ptr<CurlTransfer> transfer;
        HttpDone done;
    };
    // Keyed by easy handle, because that is how curl names a finished transfer.
    std::map<CURL*, Running> running;
    for (;;) {
        std::deque<Job> fresh;
        {
            const std::lock_guard lock(m_mutex);
            if (m_stopping.load())
                break;
            fresh.swap(m_jobs);
        }
        for (Job& job : fresh) {
            auto transfer = std::make_unique<CurlTransfer>(m_options, job.url);
            CURL* handle = transfer->Handle();
            if (handle == nullptr || curl_multi_add_handle(m_multi, handle) != CURLM_OK) {
                Hand(alive, std::move(job.done), transfer->Reply(CURLE_FAILED_INIT));
                continue;
            }
            running.emplace(handle, Running{std::move(transfer), std::move(job.done)});
        }
        int active = 0;
        curl_multi_perform(m_multi, &active);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            // The message is gone once its handle is removed.
            CURL* handle = message->easy_handle;
            const CURLcode rc = message->data.result;
            curl_multi_remove_handle(m_multi, handle);
            const auto it = running.find(handle);
            if (it == running.end())
                continue;
            HttpReply reply = it->second.transfer->Reply(rc);
            HttpDone done = std::move(it->second.done);
            // Frees the easy handle, which had to leave the multi handle before this.
            running.erase(it);
            Hand(alive, std::move(done), std::move(reply));
        }
        if (m_stopping.load())
            break;
        curl_multi_poll(m_multi, nullptr, 0, kPollMs, nullptr);
    }
    // Detaches the unfinished transfers before `running` goes out of scope and frees their easy
    // handles.
    for (auto& [handle, request] : running)
        curl_multi_remove_handle(m_multi, handle);
}
