// The classic string routines with 1-based positions (Pos, Copy, Delete, Insert), for the
// literal, slow versions of the page rewrites that the tests keep as oracles.
#pragma once

#include <string>

namespace literal {

// 1-based position of the first `sub` in `s`; 0 when there is none (or `sub` is empty).
inline long long Pos(const std::string& sub, const std::string& s) {
    if (sub.empty())
        return 0;
    const auto p = s.find(sub);
    return p == std::string::npos ? 0 : static_cast<long long>(p) + 1;
}

inline std::string Copy(const std::string& s, long long index, long long count) {
    if (index < 1)
        index = 1;
    if (count <= 0 || index > static_cast<long long>(s.size()))
        return {};
    return s.substr(static_cast<std::size_t>(index - 1), static_cast<std::size_t>(count));
}

inline void Delete(std::string& s, long long index, long long count) {
    if (index < 1 || index > static_cast<long long>(s.size()) || count <= 0)
        return;
    s.erase(static_cast<std::size_t>(index - 1), static_cast<std::size_t>(count));
}

inline void Insert(const std::string& sub, std::string& s, long long index) {
    if (index < 1)
        index = 1;
    if (index > static_cast<long long>(s.size()))
        index = static_cast<long long>(s.size()) + 1;
    s.insert(static_cast<std::size_t>(index - 1), sub);
}

}  // namespace literal
