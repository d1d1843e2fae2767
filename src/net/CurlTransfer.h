// One GET over libcurl with the client's options: its easy handle, the body as it arrives and the
// error text. The blocking client runs it at once, the asynchronous worker side by side with
// others on its multi handle.
#pragma once

#include "net/HttpClient.h"

#include <curl/curl.h>

#include <atomic>
#include <string>

// What every request of one client is made with; lives as long as the client.
struct CurlRequestOptions {
    curl_slist* headers = nullptr;
    CURLSH* share = nullptr;  // the run's cookie jar, shared by every request
    long connectTimeoutMs = 0;
    long totalTimeoutMs = 0;
    std::string proxyUrl;  // empty: none, whatever the environment says
    // Set while the client is being destroyed: a transfer in progress ends.
    const std::atomic<bool>* stopping = nullptr;
};

class CurlTransfer {
public:
    CurlTransfer(const CurlRequestOptions& options, std::string url);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    [[nodiscard]] CURL* Handle() const { return m_curl; }
    // The outcome once the transfer has ended with `rc`: the body, or the error text with the
    // URL (a connection failure, a time-out, a status of 400 and above).
    [[nodiscard]] HttpReply Reply(CURLcode rc);

private:
    std::string m_url;
    std::string m_body;
    char m_error[CURL_ERROR_SIZE] = {};
    CURL* m_curl = nullptr;
};
