/*
 * Prepares one easy handle for a GET, gathers the body while the caller drives that handle, and
 * turns the result code into an HttpReply. The constructor gives curl pointers into the object
 * itself (body and error buffer), so the object stays in place until the transfer has ended. Reply
 * comes after that end and moves the body out, so it yields the body once.
 */
#include "net/CurlTransfer.h"

namespace {

constexpr const char* kUserAgent = "Mozilla/3.0 (compatible; Indy Library)";

// Returning anything but the full size would make curl end the transfer with a write error.
size_t AppendBody(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// A non-zero return makes curl abort the transfer; without a flag it runs on.
int AbortWhenStopping(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* stopping = static_cast<const std::atomic<bool>*>(user);
    return stopping != nullptr && stopping->load() ? 1 : 0;
}

}  // namespace

CurlTransfer::CurlTransfer(const CurlRequestOptions& options, std::string url)
    : m_url(std::move(url)), m_curl(curl_easy_init()) {
    if (m_curl == nullptr)
        return;
    CURL* curl = m_curl;
    curl_easy_setopt(curl, CURLOPT_URL, m_url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, options.headers);
    curl_easy_setopt(curl, CURLOPT_SHARE, options.share);
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");  // cookie engine on, in memory only
    // The given proxy for every host, or none at all, whatever the environment says.
    curl_easy_setopt(curl, CURLOPT_PROXY, options.proxyUrl.c_str());
    curl_easy_setopt(curl, CURLOPT_NOPROXY, options.proxyUrl.empty() ? "*" : "");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, options.connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, options.totalTimeoutMs);
    // Transfers also run off the main thread, where curl must not use signals for its time-outs.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // curl calls the progress callback, and so notices `stopping`, only with this at 0.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &AbortWhenStopping);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, options.stopping);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &AppendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &m_body);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, m_error);
}

CurlTransfer::~CurlTransfer() {
    if (m_curl != nullptr)
        curl_easy_cleanup(m_curl);
}

HttpReply CurlTransfer::Reply(CURLcode rc) {
    HttpReply reply;
    if (m_curl == nullptr) {
        reply.error = "HTTP client not available: " + m_url;
        return reply;
    }
    if (rc != CURLE_OK) {
        // The buffer stays empty when curl has no detail to give; the code's general text then
        // stands in.
        reply.error = std::string(m_error[0] ? m_error : curl_easy_strerror(rc)) + ": " + m_url;
        return reply;
    }
    long status = 0;
    curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &status);
    // curl reports CURLE_OK for a 404 too, so the status is checked here.
    if (status >= 400) {
        reply.error = "HTTP " + std::to_string(status) + ": " + m_url;
        return reply;
    }
    reply.ok = true;
    reply.body = cp1251::Text::FromBytes(std::move(m_body));
    return reply;
}
