// One caller's view of the shared client: its asynchronous answers come in the order it asked,
// whatever order the requests end in. A request that stalls holds up only this caller's later
// answers, never another caller's. For a caller that keeps several requests on the way at once.
#pragma once

#include "net/HttpClient.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

class InOrderHttpClient : public HttpClient {
public:
    // `client` outlives this one. Runs on the window's thread, as the answers do.
    explicit InOrderHttpClient(HttpClient& client);
    // No `done` runs from here on, also not for answers already in.
    ~InOrderHttpClient() override;
    InOrderHttpClient(const InOrderHttpClient&) = delete;
    InOrderHttpClient& operator=(const InOrderHttpClient&) = delete;

    cp1251::Text Get(const cp1251::Text& url) override { return m_client.Get(url); }
    void GetAsync(const cp1251::Text& url, HttpDone done) override;

private:
    struct Waiting {
        HttpDone done;
        std::optional<HttpReply> reply;  // in, waiting for an earlier one
    };
    struct Line {
        std::uint64_t first = 0;  // the number of waiting.front()
        std::deque<Waiting> waiting;
        bool open = true;  // the client still exists (a `done` may destroy it)
    };
    static void Answered(Line& line, std::uint64_t number, const HttpReply& reply);

    HttpClient& m_client;
    std::shared_ptr<Line> m_line = std::make_shared<Line>();
};
