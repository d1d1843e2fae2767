// The main window's web client: blocking GET over libcurl with the shell's user-agent and
// accept texts, cookies kept in memory for the run, no proxy unless one is given (settings.ini
// network/proxy), TLS verified, and time-outs so a stalled server never freezes the window for
// good.
#pragma once

#include "net/HttpClient.h"

#include <memory>
#include <string>

class CurlHttpClient : public HttpClient {
public:
    static constexpr long kDefaultConnectTimeoutMs = 10000;
    static constexpr long kDefaultTotalTimeoutMs = 30000;

    // proxyUrl: libcurl's form (ProxySetting::CurlUrl); empty = none, whatever the environment.
    explicit CurlHttpClient(long connectTimeoutMs = kDefaultConnectTimeoutMs,
                            long totalTimeoutMs = kDefaultTotalTimeoutMs,
                            std::string proxyUrl = {});
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    // Throws HttpError on a connection failure, a time-out or a status of 400 and above.
    std::string Get(const std::string& url) override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
