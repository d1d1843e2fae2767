#include "net/CurlHttpClient.h"

#include "net/CurlTransfer.h"

#include <curl/curl.h>

#include <array>
#include <atomic>
#include <mutex>

namespace {

constexpr const char* kAccept = "Accept: text/html, */*";

// curl_global_init is not thread-safe; the first client does it once for the process.
void GlobalInitOnce() {
    static const bool done = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void)done;
}

// The share handle's data is used from the worker and from blocking callers at once.
struct ShareLocks {
    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
};

void LockShare(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<ShareLocks*>(user)->locks.at(static_cast<std::size_t>(data)).lock();
}

void UnlockShare(CURL*, curl_lock_data data, void* user) {
    static_cast<ShareLocks*>(user)->locks.at(static_cast<std::size_t>(data)).unlock();
}

}  // namespace

struct CurlHttpClient::Impl {
    ShareLocks shareLocks;
    std::atomic<bool> stopping{false};
    CurlRequestOptions options;
    std::unique_ptr<FetchWorker> worker;
};

CurlHttpClient::CurlHttpClient(long connectTimeoutMs, long totalTimeoutMs, std::string proxyUrl,
                               Deliver deliver)
    : m_impl(std::make_unique<Impl>()) {
    GlobalInitOnce();
    CurlRequestOptions& o = m_impl->options;
    o.connectTimeoutMs = connectTimeoutMs;
    o.totalTimeoutMs = totalTimeoutMs;
    o.proxyUrl = std::move(proxyUrl);
    o.stopping = &m_impl->stopping;
    o.headers = curl_slist_append(nullptr, kAccept);
    // One cookie jar for the run, whichever request sets or sends a cookie.
    o.share = curl_share_init();
    if (o.share != nullptr) {
        curl_share_setopt(o.share, CURLSHOPT_LOCKFUNC, &LockShare);
        curl_share_setopt(o.share, CURLSHOPT_UNLOCKFUNC, &UnlockShare);
        curl_share_setopt(o.share, CURLSHOPT_USERDATA, &m_impl->shareLocks);
        curl_share_setopt(o.share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        curl_share_setopt(o.share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt(o.share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
    m_impl->worker = std::make_unique<FetchWorker>(o, std::move(deliver));
}

CurlHttpClient::~CurlHttpClient() {
    m_impl->stopping = true;  // ends a blocking transfer in progress
    m_impl->worker.reset();   // ends the asynchronous ones and their thread
    if (m_impl->options.share != nullptr)
        curl_share_cleanup(m_impl->options.share);
    curl_slist_free_all(m_impl->options.headers);
}

cp1251::Text CurlHttpClient::Get(const cp1251::Text& url) {
    CurlTransfer transfer(m_impl->options, url.bytes());
    const CURLcode rc =
        transfer.Handle() != nullptr ? curl_easy_perform(transfer.Handle()) : CURLE_FAILED_INIT;
    HttpReply reply = transfer.Reply(rc);
    if (!reply.ok)
        throw HttpError(reply.error);
    return std::move(reply.body);
}

void CurlHttpClient::GetAsync(const cp1251::Text& url, HttpDone done) {
    m_impl->worker->Enqueue(url.bytes(), std::move(done));
}
