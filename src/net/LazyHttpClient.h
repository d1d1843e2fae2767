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
    // Runs a task later on the window's thread (as the real client's answers do).
    using Deliver = std::function<void(std::function<void()>)>;

    // `make` runs on the first request (under a lock: requests may come from several threads).
    // When it throws or gives nothing, that request fails (Get throws HttpError, GetAsync's
    // `done` gets the error through `deliver`) and the next one tries again.
    LazyHttpClient(Factory make, Deliver deliver);
    ~LazyHttpClient() override;

    cp1251::Text Get(const cp1251::Text& url) override;
    void GetAsync(const cp1251::Text& url, HttpDone done) override;

private:
    HttpClient& Client();

    Factory m_make;
    Deliver m_deliver;
    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
    std::mutex m_mutex;
    std::unique_ptr<HttpClient> m_client;
};

// What the module's client is made with (CurlHttpClient's arguments).
struct CurlModuleOptions {
    long connectTimeoutMs = 10000;
    long totalTimeoutMs = 30000;
    std::string proxyUrl;
    LazyHttpClient::Deliver deliver;
};

// The libcurl client from the module libvarsel_curl.so in `dir` (the program's folder), loaded
// with its libraries kept to themselves. Throws HttpError when the module is missing or broken.
[[nodiscard]] std::unique_ptr<HttpClient> LoadCurlHttpClient(const std::filesystem::path& dir,
                                                             const CurlModuleOptions& options);
