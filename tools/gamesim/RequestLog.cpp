/*
 * Keeps two tables shared by the server's threads: the requests taken in and the faults to meet
 * them with. Add gives a request its number, and the later calls about its answer, refusal, fault
 * or retries find the record again by that number. FaultTable::For returns a copy of the
 * best-fitting fault. Each table has its own non-recursive mutex, held for the whole of a public
 * call, so one public method must not call another on the same object.
 */
#include "RequestLog.h"

#include "Form.h"
#include "common/Text.h"

namespace gamesim {

long long RequestLog::NowMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 m_start)
        .count();
}

long long RequestLog::Add(RecordedRequest r) {
    std::lock_guard lock(m_mutex);
    // Number and time are given under one lock, so list order, numbers and times agree. Clear
    // leaves m_next alone: after requests 1 to 5 and a Clear the next is 6, and a late call about
    // request 5 finds nothing instead of marking a new one.
    r.number = m_next++;
    r.atMs = NowMs();
    m_list.push_back(std::move(r));
    return m_list.back().number;
}

// The pointer leads into the vector, where an Add may move the elements and a Clear removes them,
// so it must not outlive the caller's lock.
RecordedRequest* RequestLog::Find(long long number) {
    // The request looked for is nearly always one of the last taken in.
    for (auto it = m_list.rbegin(); it != m_list.rend(); ++it)
        if (it->number == number)
            return &*it;
    return nullptr;  // cleared in between
}

void RequestLog::SetAnswered(long long number) {
    std::lock_guard lock(m_mutex);
    if (RecordedRequest* r = Find(number))
        r->answeredMs = NowMs();
}

void RequestLog::SetRefused(long long number, const std::string& reason) {
    std::lock_guard lock(m_mutex);
    if (RecordedRequest* r = Find(number))
        r->refused = reason;
}

void RequestLog::SetFault(long long number, const std::string& fault) {
    std::lock_guard lock(m_mutex);
    if (RecordedRequest* r = Find(number))
        r->fault = fault;
}

void RequestLog::AddRetry(long long number) {
    std::lock_guard lock(m_mutex);
    if (RecordedRequest* r = Find(number))
        ++r->retries;
}

void RequestLog::Clear() {
    std::lock_guard lock(m_mutex);
    m_list.clear();
}

nlohmann::json RequestLog::ToJson() const {
    std::lock_guard lock(m_mutex);
    nlohmann::json out = nlohmann::json::array();
    for (const RecordedRequest& r : m_list) {
        // An array of pairs, not an object, so repeated names and their order survive.
        nlohmann::json params = nlohmann::json::array();
        for (const Param& p : ParseForm(r.query))
            params.push_back({p.key, p.value});
        if (r.method == "POST")
            for (const Param& p : ParseForm(r.body))
                params.push_back({p.key, p.value});
        // Raw parts are read as Windows-1251 so any byte fits into the JSON text.
        out.push_back({{"n", r.number},
                       {"host", r.host},
                       {"city", r.city},
                       {"method", r.method},
                       {"path", RawToUtf8(r.path)},
                       {"normPath", RawToUtf8(r.normPath)},
                       {"query", RawToUtf8(r.query)},
                       {"body", RawToUtf8(r.body)},
                       {"queryText", DecodeForm(r.query)},
                       {"bodyText", DecodeForm(r.body)},
                       {"params", std::move(params)},
                       {"cookie", RawToUtf8(r.cookie)},
                       {"contentType", RawToUtf8(r.contentType)},
                       {"cacheControl", RawToUtf8(r.cacheControl)},
                       {"noCache", r.noCache},
                       {"fault", r.fault},
                       {"retries", r.retries},
                       {"refused", r.refused},
                       {"atMs", r.atMs},
                       {"answeredMs", r.answeredMs}});
    }
    return out;
}

void FaultTable::Set(const std::string& key, Fault f) {
    std::lock_guard lock(m_mutex);
    m_faults[key] = f;
}

void FaultTable::Clear() {
    std::lock_guard lock(m_mutex);
    m_faults.clear();
}

void FaultTable::Clear(const std::string& key) {
    std::lock_guard lock(m_mutex);
    m_faults.erase(key);
}

std::optional<Fault> FaultTable::For(const std::string& normPath, const std::string& query) const {
    std::lock_guard lock(m_mutex);
    if (auto it = m_faults.find(normPath); it != m_faults.end())
        return it->second;
    if (m_faults.empty())
        return std::nullopt;
    // The query as sent, and decoded, so a key may name a login in plain letters.
    const std::string target = query.empty() ? normPath : normPath + "?" + query;
    const std::string decoded = query.empty() ? normPath : normPath + "?" + text::FormDecode(query);
    const Fault* best = nullptr;
    std::size_t bestLength = 0;
    for (const auto& [key, f] : m_faults) {
        if (key.empty() || key.back() != '*')
            continue;
        const std::size_t n = key.size() - 1;
        // A target shorter than the key's n characters compares as unequal. The key "*" has n = 0
        // and meets every request, as the weakest pattern.
        const bool meets =
            target.compare(0, n, key, 0, n) == 0 || decoded.compare(0, n, key, 0, n) == 0;
        if (meets && (!best || n > bestLength)) {
            best = &f;
            bestLength = n;
        }
    }
    if (!best)
        return std::nullopt;
    return *best;
}

nlohmann::json FaultTable::ToJson() const {
    std::lock_guard lock(m_mutex);
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [path, f] : m_faults)
        out[RawToUtf8(path)] = {
            {"delay", f.delayMs}, {"status", f.status}, {"drop", f.drop}, {"stall", f.stall}};
    return out;
}

}  // namespace gamesim
