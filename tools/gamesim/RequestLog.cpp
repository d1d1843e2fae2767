#include "RequestLog.h"

#include "Form.h"

namespace gamesim {

long long RequestLog::Add(RecordedRequest r) {
    std::lock_guard lock(m_mutex);
    r.number = m_next++;
    m_list.push_back(std::move(r));
    return m_list.back().number;
}

void RequestLog::Clear() {
    std::lock_guard lock(m_mutex);
    m_list.clear();
}

nlohmann::json RequestLog::ToJson() const {
    std::lock_guard lock(m_mutex);
    nlohmann::json out = nlohmann::json::array();
    for (const RecordedRequest& r : m_list) {
        nlohmann::json params = nlohmann::json::array();
        for (const Param& p : ParseForm(r.query))
            params.push_back({p.key, p.value});
        if (r.method == "POST")
            for (const Param& p : ParseForm(r.body))
                params.push_back({p.key, p.value});
        // Raw parts are read as Windows-1251 so any byte fits into the JSON text.
        out.push_back({{"n", r.number},
                       {"method", r.method},
                       {"path", RawToUtf8(r.path)},
                       {"normPath", RawToUtf8(r.normPath)},
                       {"query", RawToUtf8(r.query)},
                       {"body", RawToUtf8(r.body)},
                       {"queryText", DecodeForm(r.query)},
                       {"bodyText", DecodeForm(r.body)},
                       {"params", std::move(params)},
                       {"cookie", RawToUtf8(r.cookie)},
                       {"contentType", RawToUtf8(r.contentType)}});
    }
    return out;
}

void FaultTable::Set(const std::string& normPath, Fault f) {
    std::lock_guard lock(m_mutex);
    m_faults[normPath] = f;
}

void FaultTable::Clear() {
    std::lock_guard lock(m_mutex);
    m_faults.clear();
}

void FaultTable::Clear(const std::string& normPath) {
    std::lock_guard lock(m_mutex);
    m_faults.erase(normPath);
}

std::optional<Fault> FaultTable::For(const std::string& normPath) const {
    std::lock_guard lock(m_mutex);
    auto it = m_faults.find(normPath);
    if (it == m_faults.end())
        return std::nullopt;
    return it->second;
}

nlohmann::json FaultTable::ToJson() const {
    std::lock_guard lock(m_mutex);
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [path, f] : m_faults)
        out[RawToUtf8(path)] = {{"delay", f.delayMs}, {"status", f.status}, {"drop", f.drop}};
    return out;
}

}  // namespace gamesim
