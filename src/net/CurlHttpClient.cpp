#include "net/CurlHttpClient.h"

#include <curl/curl.h>

#include <atomic>
#include <mutex>

namespace {

constexpr const char* kUserAgent = "Mozilla/3.0 (compatible; Indy Library)";
constexpr const char* kAccept = "Accept: text/html, */*";

// curl_global_init is not thread-safe; the first client does it once for the process.
void GlobalInitOnce() {
    static const bool done = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void)done;
}

size_t AppendBody(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// A transfer in progress ends as soon as its client is being destroyed.
int AbortWhenStopping(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}

}  // namespace

struct CurlHttpClient::Impl {
    std::mutex handleMutex;  // the blocking and the asynchronous form share the handle
    CURL* curl = nullptr;
    curl_slist* headers = nullptr;
    long connectTimeoutMs;
    long totalTimeoutMs;
    std::string proxyUrl;
    std::atomic<bool> stopping{false};
    std::unique_ptr<FetchWorker> worker;
};

CurlHttpClient::CurlHttpClient(long connectTimeoutMs, long totalTimeoutMs, std::string proxyUrl,
                               Deliver deliver)
    : m_impl(std::make_unique<Impl>()) {
    GlobalInitOnce();
    m_impl->connectTimeoutMs = connectTimeoutMs;
    m_impl->totalTimeoutMs = totalTimeoutMs;
    m_impl->proxyUrl = std::move(proxyUrl);
    // One handle for the run: its cookie engine keeps the cookies between requests.
    m_impl->curl = curl_easy_init();
    m_impl->headers = curl_slist_append(nullptr, kAccept);
    m_impl->worker = std::make_unique<FetchWorker>(
        [this](const std::string& url) { return Get(url); }, std::move(deliver));
}

CurlHttpClient::~CurlHttpClient() {
    m_impl->stopping = true;  // ends a transfer in progress
    m_impl->worker.reset();
    if (m_impl->curl)
        curl_easy_cleanup(m_impl->curl);
    curl_slist_free_all(m_impl->headers);
}

std::string CurlHttpClient::Get(const std::string& url) {
    const std::lock_guard lock(m_impl->handleMutex);
    CURL* curl = m_impl->curl;
    if (curl == nullptr)
        throw HttpError("HTTP client not available");
    std::string body;
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, m_impl->headers);
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");  // cookie engine on, in memory only
    // The given proxy for every host, or none at all, whatever the environment says.
    curl_easy_setopt(curl, CURLOPT_PROXY, m_impl->proxyUrl.c_str());
    curl_easy_setopt(curl, CURLOPT_NOPROXY, m_impl->proxyUrl.empty() ? "*" : "");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, m_impl->connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, m_impl->totalTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &AbortWhenStopping);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &m_impl->stopping);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &AppendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);

    const CURLcode rc = curl_easy_perform(curl);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    if (rc != CURLE_OK)
        throw HttpError(std::string(error[0] ? error : curl_easy_strerror(rc)) + ": " + url);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 400)
        throw HttpError("HTTP " + std::to_string(status) + ": " + url);
    return body;
}

void CurlHttpClient::GetAsync(const std::string& url, HttpDone done) {
    m_impl->worker->Enqueue(url, std::move(done));
}
