/*
 * Numbers each request and holds early replies until those before them are in, so each `done` runs
 * in asking order.
 */
#include "net/InOrderHttpClient.h"

InOrderHttpClient::InOrderHttpClient(HttpClient& client) : m_client(client) {}

InOrderHttpClient::~InOrderHttpClient() {
    m_line->open = false;
}

void InOrderHttpClient::GetAsync(const cp1251::Text& url, HttpDone done) {
    const std::uint64_t number = m_line->first + m_line->waiting.size();
    m_line->waiting.push_back({std::move(done), std::nullopt});
    m_client.GetAsync(url, [line = std::weak_ptr<Line>(m_line), number](const HttpReply& reply) {
        if (const std::shared_ptr<Line> alive = line.lock())
            Answered(*alive, number, reply);
    });
}

// Hands on every answer that has none before it still to come; a `done` may ask again.
void InOrderHttpClient::Answered(Line& line, std::uint64_t number, const HttpReply& reply) {
    if (number < line.first || number - line.first >= line.waiting.size())
        return;
    // With first 5 and three waiting, the reply to 6 goes to index 1 and stays until 5 is in.
    line.waiting[number - line.first].reply = reply;
    while (line.open && !line.waiting.empty() && line.waiting.front().reply) {
        // Taken out before `done` runs, so a nested GetAsync still computes the right number.
        Waiting next = std::move(line.waiting.front());
        line.waiting.pop_front();
        ++line.first;
        next.done(*next.reply);
    }
}
