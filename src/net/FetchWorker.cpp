#include "net/FetchWorker.h"

FetchWorker::FetchWorker(Fetch fetch, Deliver deliver)
    : m_fetch(std::move(fetch)), m_deliver(std::move(deliver)) {}

FetchWorker::~FetchWorker() {
    m_alive.reset();
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_jobs.clear();
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void FetchWorker::Enqueue(const std::string& url, HttpDone done) {
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back({url, std::move(done)});
        if (!m_thread.joinable())
            m_thread =
                std::thread([this, alive = std::weak_ptr<const bool>(m_alive)] { Work(alive); });
    }
    m_wake.notify_one();
}

void FetchWorker::Work(const std::weak_ptr<const bool>& alive) {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping.load() || !m_jobs.empty(); });
            if (m_stopping.load())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        HttpReply reply;
        try {
            reply.body = m_fetch(job.url);
            reply.ok = true;
        } catch (const std::exception& e) {
            reply.error = e.what();
        }
        if (m_stopping.load())
            return;
        if (m_deliver)
            m_deliver([alive, done = std::move(job.done), reply = std::move(reply)] {
                if (alive.lock())
                    done(reply);
            });
        else
            job.done(reply);
    }
}
