#include "monitors/OnlineCheck.h"

#include "common/Cp1251.h"

#include <gtest/gtest.h>

#include <map>

using online::OnlinePass;

namespace {

constexpr const char* kCapital = "http://127.0.0.1:9/capitalcity/";

struct Entries {
    std::map<int, std::string> names;
    OnlinePass::EntryName Fn() const {
        return [this](int k) {
            const auto it = names.find(k);
            return it == names.end() ? std::string() : it->second;
        };
    }
};

OnlinePass::NextNumber Counter() {
    return [n = 100]() mutable { return std::to_string(n++); };
}

constexpr const char* kOnline = "login=x\nlevel=5\nlogin_online=1\n";
constexpr const char* kOffline = "login=x\nlevel=5\nlogin_online=0\n";

}  // namespace

TEST(OnlineCheck, ThePassSkipsEmptyEntriesAndEndsAfterEntry29) {
    Entries e{{{2, "Strelok"}, {5, "Лучник"_w}, {29, "Last"}, {30, "Never"}}};
    OnlinePass pass;
    pass.Restart();
    auto number = Counter();
    std::vector<int> entries;
    std::vector<std::string> urls;
    while (auto r = pass.Next(e.Fn(), kCapital, number)) {
        entries.push_back(r->entry);
        urls.push_back(r->url);
    }
    EXPECT_EQ(entries, (std::vector<int>{2, 5, 29}));
    EXPECT_TRUE(pass.Over());
    EXPECT_EQ(urls[0], std::string(kCapital) + "inf.pl?short=1&login=Strelok&100");
    EXPECT_EQ(urls[1], std::string(kCapital) + "inf.pl?short=1&login=%CB%F3%F7%ED%E8%EA&101");
    EXPECT_FALSE(pass.Next(e.Fn(), kCapital, number));  // stays over
}

TEST(OnlineCheck, NamesAreEncodedAndReadBackFromTheAddress) {
    const std::string name = "a&b=c d+%"_w + "Ёж"_w;
    const std::string url = online::CheckUrl(kCapital, name, "77");
    EXPECT_EQ(url, std::string(kCapital) + "inf.pl?short=1&login=a%26b%3Dc%20d%2B%25%A8%E6&77");
    auto back = online::ParseCheckUrl(url);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->login, name);
    EXPECT_EQ(back->number, "77");
    // As the engine reports it: bytes outside ASCII and the blank decoded, the rest kept.
    back = online::ParseCheckUrl(std::string(kCapital) + "inf.pl?short=1&login=a%26b%3Dc d%2B%25" +
                                 "Ёж"_w + "&77");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->login, name);
    for (const char* bad :
         {"", "http://x/inf.pl?login=a&1", "http://x/inf.pl?short=1&login=a", "garbage"})
        EXPECT_FALSE(online::ParseCheckUrl(bad)) << bad;
}

TEST(OnlineCheck, EachAnswerIsCreditedToTheEntryItsCheckCarried) {
    Entries e{{{2, "Strelok"}, {5, "demo"}}};
    OnlinePass pass;
    pass.Restart();
    auto number = Counter();
    const auto first = pass.Next(e.Fn(), kCapital, number);
    const auto second = pass.Next(e.Fn(), kCapital, number);
    ASSERT_TRUE(first && second);
    // The answer for entry 5 comes first, then the late one for entry 2.
    EXPECT_TRUE(pass.Answer(second->url, kOnline, e.Fn()));
    EXPECT_FALSE(pass.Answer(first->url, kOffline, e.Fn()));
    EXPECT_EQ(pass.Items()[5], "demo");
    EXPECT_EQ(pass.Items()[4], "");
    EXPECT_EQ(pass.Items()[2], "");
    EXPECT_EQ(pass.Count(), 1);
    EXPECT_EQ(online::LabelCaption(pass.Count()), "Знакомых OnLine - 1"_w);
    // An answer seen twice, or one nobody asked for, adds nothing.
    EXPECT_FALSE(pass.Answer(second->url, kOnline, e.Fn()));
    EXPECT_FALSE(
        pass.Answer(std::string(kCapital) + "inf.pl?short=1&login=demo&999", kOnline, e.Fn()));
    EXPECT_FALSE(pass.Answer("about:blank", kOnline, e.Fn()));
}

TEST(OnlineCheck, AnAnswerWhoseEntryChangedSinceIsDropped) {
    Entries e{{{3, "Strelok"}}};
    OnlinePass pass;
    pass.Restart();
    auto number = Counter();
    const auto r = pass.Next(e.Fn(), kCapital, number);
    ASSERT_TRUE(r);
    e.names[3] = "Someone else";
    EXPECT_FALSE(pass.Answer(r->url, kOnline, e.Fn()));
    EXPECT_EQ(pass.Count(), 0);

    // A late answer to the previous pass is dropped too; the new pass asks again.
    e.names[3] = "Strelok";
    const auto old = pass.Next(e.Fn(), kCapital, number);  // over: nothing
    EXPECT_FALSE(old);
    pass.Restart();
    const auto again = pass.Next(e.Fn(), kCapital, number);
    ASSERT_TRUE(again);
    EXPECT_FALSE(pass.Answer(r->url, kOnline, e.Fn()));
    EXPECT_TRUE(pass.Answer(again->url, kOnline, e.Fn()));
    EXPECT_EQ(pass.Items()[3], "Strelok");
    pass.ClearItems();
    EXPECT_EQ(pass.Count(), 0);
}

TEST(OnlineCheck, OnlineMarker) {
    EXPECT_TRUE(online::IsOnlineAnswer("  <HTML><BODY>login_online=1</BODY></HTML>"));
    EXPECT_TRUE(online::IsOnlineAnswer("login_online=10"));
    EXPECT_FALSE(online::IsOnlineAnswer("login_online=0"));
    EXPECT_FALSE(online::IsOnlineAnswer(""));
    EXPECT_FALSE(online::IsOnlineAnswer("LOGIN_ONLINE=1"));
}
