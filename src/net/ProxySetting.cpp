/*
 * Parses the proxy setting into kind, host and port, and builds libcurl's URL from them.
 * ParseProxySetting trims a copy, then checks scheme, host and port in turn, giving nullopt at the
 * first part that does not fit. Blank text succeeds with kind None, so callers can tell it from a
 * bad value.
 */
#include "net/ProxySetting.h"

#include <cctype>

namespace {

bool IsNameChar(unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_';
}

bool IsIpv6Char(unsigned char c) {
    return std::isxdigit(c) || c == ':' || c == '.';
}

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

std::string ProxySetting::CurlUrl() const {
    if (kind == Kind::None)
        return {};
    const std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return (kind == Kind::Http ? "http://" : "socks5h://") + h + ":" + std::to_string(port);
}

std::optional<ProxySetting> ParseProxySetting(const std::string& text) {
    std::string s = text;
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.pop_back();
    std::size_t start = 0;
    while (start < s.size() && std::isspace(static_cast<unsigned char>(s[start])))
        ++start;
    s.erase(0, start);
    ProxySetting p;
    if (s.empty())
        return p;

    const std::size_t sep = s.find("://");
    if (sep == std::string::npos)
        return std::nullopt;
    const std::string scheme = Lower(s.substr(0, sep));
    if (scheme == "http")
        p.kind = ProxySetting::Kind::Http;
    else if (scheme == "socks5")
        p.kind = ProxySetting::Kind::Socks5;
    else
        return std::nullopt;

    std::string rest = s.substr(sep + 3);
    // Drops one slash only; a second would stay in the port and fail its digit check.
    if (!rest.empty() && rest.back() == '/')
        rest.pop_back();
    std::size_t colon;
    if (!rest.empty() && rest.front() == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string::npos || close + 1 >= rest.size() || rest[close + 1] != ':')
            return std::nullopt;
        // For "[::1]:1080" `close` is 4, so the host is the three characters "::1" and the port's
        // colon is at 5.
        p.host = rest.substr(1, close - 1);
        if (p.host.find(':') == std::string::npos)
            return std::nullopt;
        for (unsigned char c : p.host)
            if (!IsIpv6Char(c))
                return std::nullopt;
        colon = close + 1;
    } else {
        // The last colon splits off the port; an IPv6 address without brackets leaves colons in
        // the host, which IsNameChar refuses.
        colon = rest.rfind(':');
        if (colon == std::string::npos)
            return std::nullopt;
        p.host = rest.substr(0, colon);
        for (unsigned char c : p.host)
            if (!IsNameChar(c))
                return std::nullopt;
    }
    if (p.host.empty())
        return std::nullopt;
    const std::string port = rest.substr(colon + 1);
    // Five digits at most keep std::stoi from overflowing; 99999 gets this far and fails the range
    // check.
    if (port.empty() || port.size() > 5)
        return std::nullopt;
    for (unsigned char c : port)
        if (!std::isdigit(c))
            return std::nullopt;
    p.port = std::stoi(port);
    if (p.port < 1 || p.port > 65535)
        return std::nullopt;
    return p;
}
