// An HTTP client made on the first request. The program's start-up then neither loads the HTTP
// stack (libcurl and its protocol and TLS libraries, in a module of their own) nor sets it up
// before the window shows.
#pragma once

#include "net/HttpClient.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class LazyHttpClient : public HttpClient {
public:
    using Factory = std::function<std::unique_ptr<HttpClient>()>;

    // `make` runs on the first Get (under a lock: Get may come from several threads). When it
    // throws or gives nothing, that Get throws HttpError and the next one tries again.
    explicit LazyHttpClient(Factory make);

    std::string Get(const std::string& url) override;

private:
    HttpClient& Client();

    Factory m_make;
    std::mutex m_mutex;
    std::unique_ptr<HttpClient> m_client;
};

// The libcurl client from the module libvarsel_curl.so in `dir` (the program's folder), loaded
// with its libraries kept to themselves. Throws HttpError when the module is missing or broken.
[[nodiscard]] std::unique_ptr<HttpClient> LoadCurlHttpClient(const std::filesystem::path& dir,
                                                             long connectTimeoutMs,
                                                             long totalTimeoutMs);
