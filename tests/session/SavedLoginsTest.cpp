#include "session/SavedLogins.h"

#include "app/ConfigStore.h"
#include "common/Cp1251.h"
#include "common/Text.h"

#include <gtest/gtest.h>

namespace {

TEST(SavedLogins, SixLoginsKeepTheLastFiveNewestFirst) {
    ConfigStore config;
    config.SetLines(DefaultConfigLines());
    config.Write(10, "untouched");
    for (int i = 1; i <= 6; ++i)
        saved_logins::Push(config, "login" + std::to_string(i), "pass" + std::to_string(i));
    for (int k = 1; k <= 5; ++k) {
        EXPECT_EQ(config.Read(saved_logins::LoginLine(k)), "login" + std::to_string(7 - k));
        EXPECT_EQ(config.Read(saved_logins::PasswordLine(k)), "pass" + std::to_string(7 - k));
    }
    EXPECT_EQ(config.Read(10), "untouched");
}

TEST(SavedLogins, ShortConfigurationLosesNothingItHolds) {
    ConfigStore config;
    config.SetLines({"a", "pa", "b"});  // writes past the end change nothing
    saved_logins::Push(config, "new", "pnew");
    EXPECT_EQ(config.Lines(), (std::vector<std::string>{"new", "pnew", "a"}));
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
        ASSERT_EQ(body.find('&', amp + 1), std::string::npos) << body;
        ASSERT_EQ(body.rfind("login=", 0), 0u) << body;
        ASSERT_EQ(body.compare(amp, 5, "&psw="), 0) << body;
        EXPECT_EQ(text::FormDecode(body.substr(6, amp - 6)), login);
        EXPECT_EQ(text::FormDecode(body.substr(amp + 5)), password);
        EXPECT_EQ(text::CountOf(body, "="), 2u) << body;
        EXPECT_EQ(body.find_first_of(" +"), std::string::npos) << body;
    }
    EXPECT_EQ(EnterGameBody("Ab-1", "x"), "login=Ab-1&psw=x");
}

}  // namespace
