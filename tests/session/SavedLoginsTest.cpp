/*
 * Checks the five saved logins, kept as login and password pairs in the first ten configuration
 * lines, and the request body built from one login. Push inserts at the front and Remove closes a
 * gap, both by moving pairs inside a ConfigStore whose line count must not change. EnterGameBody
 * is checked by splitting and decoding its result again.
 */
#include "session/SavedLogins.h"

#include "app/ConfigStore.h"
#include "common/Cp1251.h"
#include "common/Text.h"

#include <gtest/gtest.h>

namespace {

TEST(SavedLogins, SixLoginsKeepTheLastFiveNewestFirst) {
    ConfigStore config;
    config.SetLines(DefaultConfigLines());
    config.Write(10, "untouched"_gt);
    for (int i = 1; i <= 6; ++i)
        saved_logins::Push(config, "login" + std::to_string(i), "pass" + std::to_string(i));
    // Slot k holds login 7 - k: slot 1 has login6, slot 5 has login2, and login1 has dropped out.
    for (int k = 1; k <= 5; ++k) {
        EXPECT_EQ(config.Read(saved_logins::LoginLine(k)).bytes(), "login" + std::to_string(7 - k));
        EXPECT_EQ(config.Read(saved_logins::PasswordLine(k)).bytes(),
                  "pass" + std::to_string(7 - k));
    }
    EXPECT_EQ(config.Read(10).bytes(), "untouched");
}

TEST(SavedLogins, ShortConfigurationLosesNothingItHolds) {
    ConfigStore config;
    config.SetLines({"a", "pa", "b"});  // writes past the end change nothing
    saved_logins::Push(config, "new", "pnew");
    EXPECT_EQ(config.Lines(), (std::vector<std::string>{"new", "pnew", "a"}));
}

// Removing pair k moves the later pairs up with their passwords and empties the last slot; other
// lines stay, and a k outside 1..5 changes nothing.
TEST(SavedLogins, RemovingAPairMovesTheLaterOnesUp) {
    const std::vector<std::string> full = {"a", "pa", "b", "pb", "c", "pc", "d", "pd", "e", "pe"};
    const std::pair<int, std::vector<std::string>> cases[] = {
        {1, {"b", "pb", "c", "pc", "d", "pd", "e", "pe", "", ""}},
        {3, {"a", "pa", "b", "pb", "d", "pd", "e", "pe", "", ""}},
        {5, {"a", "pa", "b", "pb", "c", "pc", "d", "pd", "", ""}},
        {0, full},
        {6, full},
        {-1, full},
    };
    for (const auto& [k, expected] : cases) {
        ConfigStore config;
        config.SetLines(DefaultConfigLines());
        for (std::size_t i = 0; i < full.size(); ++i)
            config.Write(i, cp1251::Text::FromBytes(full[i]));
        saved_logins::Remove(config, k);
        const std::vector<std::string> after(config.Lines().begin(), config.Lines().begin() + 10);
        EXPECT_EQ(after, expected) << k;
        EXPECT_EQ(config.Lines().size(), DefaultConfigLines().size());
        EXPECT_EQ(config.Read(48).bytes(), DefaultConfigLines()[48]);
    }
    // A short configuration: what is past its end stays absent.
    ConfigStore shortConfig;
    shortConfig.SetLines({"a", "pa", "b"});
    saved_logins::Remove(shortConfig, 1);
    EXPECT_EQ(shortConfig.Lines(), (std::vector<std::string>{"b", "", ""}));
}

// Each value of the body, split at "&" and "=" as the server does, decodes to the text typed.
TEST(EnterGameBody, ValuesReachTheServerAsTyped) {
    const std::pair<std::string, std::string> cases[] = {
        {"a&b=c+d%e f", "p&s=w+o%r d"},
        {"Вася Пупкин"_w, "пароль"_w},
        {"plain", ""},
        {"", "%%2B&&=="},
    };
    for (const auto& [login, password] : cases) {
        const std::string body = EnterGameBody(login, password);
        const auto amp = body.find('&');
        // A second "&" would mean that one typed into the login or password went out unescaped and
        // split the body in the wrong place.
        ASSERT_EQ(body.find('&', amp + 1), std::string::npos) << body;
        ASSERT_EQ(body.rfind("login=", 0), 0u) << body;
        ASSERT_EQ(body.compare(amp, 5, "&psw="), 0) << body;
        // "login=" is 6 characters and "&psw=" is 5, hence the offsets.
        EXPECT_EQ(text::FormDecode(body.substr(6, amp - 6)), login);
        EXPECT_EQ(text::FormDecode(body.substr(amp + 5)), password);
        EXPECT_EQ(text::CountOf(body, "="), 2u) << body;
        // Form decoding reads "+" as a space, so a typed "+" has to be escaped, and a space may
        // not go out raw.
        EXPECT_EQ(body.find_first_of(" +"), std::string::npos) << body;
    }
    EXPECT_EQ(EnterGameBody("Ab-1", "x"), "login=Ab-1&psw=x");
}

}  // namespace
