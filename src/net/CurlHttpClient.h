// The main window's web client over libcurl with the shell's user-agent and accept texts,
// cookies kept in memory for the run, no proxy unless one is given (settings.ini network/proxy),
// TLS verified, and time-outs so a stalled server never holds a request for good. Asynchronous
// requests run side by side on a worker thread of the client; each answer is handed to
// `deliver`, which runs it on the window's thread, as soon as its request ends.
#pragma once

#include "net/FetchWorker.h"
#include "net/HttpClient.h"

#include <memory>
#include <string>

class CurlHttpClient : public HttpClient {
public:
    static constexpr long kDefaultConnectTimeoutMs = 10000;
    static constexpr long kDefaultTotalTimeoutMs = 30000;
    using Deliver = FetchWorker::Deliver;

    // proxyUrl: libcurl's form (ProxySetting::CurlUrl); empty = none, whatever the environment.
    explicit CurlHttpClient(long connectTimeoutMs = kDefaultConnectTimeoutMs,
                            long totalTimeoutMs = kDefaultTotalTimeoutMs, std::string proxyUrl = {},
                            Deliver deliver = {});
    // Stops the requests in progress and drops the waiting ones; their `done` is never called.
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    // Throws HttpError on a connection failure, a time-out or a status of 400 and above.
    cp1251::Text Get(const cp1251::Text& url) override;
    void GetAsync(const cp1251::Text& url, HttpDone done) override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
