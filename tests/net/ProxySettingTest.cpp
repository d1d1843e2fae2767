/*
 * Runs proxy addresses through ParseProxySetting and checks the optional it returns: empty for a
 * refused text, otherwise a setting whose kind, host, port and CurlUrl() must match. A table
 * covers hand-picked texts; a second test feeds raw bytes, NULs included, that must be refused.
 */
#include "net/ProxySetting.h"

#include <gtest/gtest.h>

using Kind = ProxySetting::Kind;

TEST(ProxySetting, ValuesTable) {
    struct Case {
        const char* text;
        // A blank text is ok with Kind::None and an empty URL; a refused one gives no value at
        // all.
        bool ok;
        Kind kind;
        const char* host;
        int port;
        const char* curl;
    };
    const Case cases[] = {
        {"", true, Kind::None, "", 0, ""},
        {"  \t", true, Kind::None, "", 0, ""},
        {"http://127.0.0.1:3128", true, Kind::Http, "127.0.0.1", 3128, "http://127.0.0.1:3128"},
        {" HTTP://proxy.local:8080/ ", true, Kind::Http, "proxy.local", 8080,
         "http://proxy.local:8080"},
        {"socks5://localhost:1080", true, Kind::Socks5, "localhost", 1080,
         "socks5h://localhost:1080"},
        {"socks5://[::1]:1080", true, Kind::Socks5, "::1", 1080, "socks5h://[::1]:1080"},
        {"http://h:65535", true, Kind::Http, "h", 65535, "http://h:65535"},
        // wrong: no scheme, other schemes, no port, bad port, user and password, a path
        {"127.0.0.1:3128", false, Kind::None, "", 0, ""},
        {"https://h:443", false, Kind::None, "", 0, ""},
        {"socks4://h:1080", false, Kind::None, "", 0, ""},
        {"http://h", false, Kind::None, "", 0, ""},
        {"http://h:", false, Kind::None, "", 0, ""},
        {"http://:80", false, Kind::None, "", 0, ""},
        {"http://h:0", false, Kind::None, "", 0, ""},
        {"http://h:65536", false, Kind::None, "", 0, ""},
        {"http://h:99999999999", false, Kind::None, "", 0, ""},
        {"http://h:8o", false, Kind::None, "", 0, ""},
        {"http://user:secret@h:80", false, Kind::None, "", 0, ""},
        {"http://h:80/path", false, Kind::None, "", 0, ""},
        {"http://h h:80", false, Kind::None, "", 0, ""},
        {"socks5://[::1:1080", false, Kind::None, "", 0, ""},
        {"socks5://[]:1080", false, Kind::None, "", 0, ""},
        {"http://[h]:80", false, Kind::None, "", 0, ""},
        {"http://h:80\r\nX: y", false, Kind::None, "", 0, ""},
    };
    for (const auto& c : cases) {
        const auto p = ParseProxySetting(c.text);
        ASSERT_EQ(p.has_value(), c.ok) << c.text;
        // A refused row ends here, so its other expected fields are only fillers.
        if (!p)
            continue;
        EXPECT_EQ(p->kind, c.kind) << c.text;
        EXPECT_EQ(p->host, c.host) << c.text;
        EXPECT_EQ(p->port, c.port) << c.text;
        EXPECT_EQ(p->CurlUrl(), c.curl) << c.text;
    }
}

TEST(ProxySetting, AnyBytesGiveAnAnswer) {
    std::string text = "http://";
    for (int c = 0; c < 256; ++c)
        text.push_back(static_cast<char>(c));
    EXPECT_FALSE(ParseProxySetting(text).has_value());
    // The length 13 keeps the final NUL; without it the string would stop at 12 characters, a
    // plain address with port 1.
    EXPECT_FALSE(ParseProxySetting(std::string("socks5://h:1\0", 13)).has_value());
}
