// The proxy of settings.ini (network/proxy): empty for none, "http://host:port" or
// "socks5://host:port". Both the engine and the HTTP client use it.
#pragma once

#include <optional>
#include <string>

struct ProxySetting {
    enum class Kind { None, Http, Socks5 };
    Kind kind = Kind::None;
    std::string host;  // a name, an IPv4 address or an IPv6 address without brackets
    int port = 0;

    // The form libcurl takes ("http://h:p", "socks5h://h:p": names resolved by the proxy, as the
    // engine does); empty for none.
    [[nodiscard]] std::string CurlUrl() const;
};

// nullopt for a value that is neither empty nor one of the two forms (no user or password, no
// path beyond one "/"); the caller then logs once and uses no proxy.
[[nodiscard]] std::optional<ProxySetting> ParseProxySetting(const std::string& text);
