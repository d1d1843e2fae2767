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

TEST(OnlineCheck, NamesAreEncodedAndOnlyTheAddressAskedIsIt) {
    const std::string name = "a&b=c d+%"_w + "Ёж"_w;
    const std::string url = online::CheckUrl(kCapital, name, "77");
    EXPECT_EQ(url, std::string(kCapital) + "inf.pl?short=1&login=a%26b%3Dc%20d%2B%25%A8%E6&77");
    struct Case {
        std::string reported;
        bool same;
    };
    const std::string query = "inf.pl?short=1&login=a%26b%3Dc%20d%2B%25%A8%E6&77";
    const Case cases[] = {
        {url, true},
        // As an engine reports it: bytes outside ASCII and the blank decoded, the rest kept.
        {std::string(kCapital) + "inf.pl?short=1&login=a%26b%3Dc d%2B%25" + "Ёж"_w + "&77", true},
        {"HTTP://127.0.0.1:9/capitalcity/" + query, true},
        {url + "#top", true},
        {"http://127.0.0.1:9/capitalcity/inf.pl?short=1&login=a%26b%3dc%20d%2b%25%a8%e6&77", true},
        // Another host, port, scheme, path, query or number: not the check asked.
        {"http://127.0.0.1:9/other/" + query, false},
        {"http://127.0.0.2:9/capitalcity/" + query, false},
        {"http://127.0.0.1:8/capitalcity/" + query, false},
        {"https://127.0.0.1:9/capitalcity/" + query, false},
        {"http://127.0.0.1:9/CAPITALCITY/" + query, false},
        {"http://evil.example/?u=" + url, false},
        {url + "&x", false},
        {url + "7", false},
        {std::string(kCapital) + "inf.pl?short=1&login=a%26b%3Dc%20d%2B%25%A8%E6&78", false},
        {"", false},
        {"about:blank", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(online::SameAddress(url, c.reported), c.same) << c.reported;
}

TEST(OnlineCheck, EachAnswerIsCreditedToTheEntryItsCheckCarried) {
    Entries e{{{2, "Strelok"}, {5, "demo"}}};
    OnlinePass pass;
    pass.Restart();
    auto number = Counter();
    const auto first = pass.Next(e.Fn(), kCapital, number);
    const auto second = pass.Next(e.Fn(), kCapital, number);
    ASSERT_TRUE(first && second);
    // An answer from another address that holds the check's query is none.
    EXPECT_EQ(second->url, std::string(kCapital) + "inf.pl?short=1&login=demo&101");
    EXPECT_FALSE(
        pass.Answer("http://127.0.0.1:9/other/inf.pl?short=1&login=demo&101", kOnline, e.Fn()));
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

TEST(OnlineCheck, AFailedCheckKeepsWhatItsEntryWasLastKnownAsAndTheFirstOfAPassIsTold) {
    Entries e{{{2, "Strelok"}, {3, "Ghost"}, {5, "demo"}}};
    OnlinePass pass;
    auto number = Counter();
    auto onePass = [&](const std::map<int, const char*>& answers) {
        pass.ClearItems();
        pass.Restart();
        std::vector<bool> told;
        while (auto r = pass.Next(e.Fn(), kCapital, number)) {
            const char* page = answers.at(r->entry);
            if (page)
                pass.Answer(r->url, page, e.Fn());
            else
                told.push_back(pass.Fail(r->url, e.Fn()));
        }
        EXPECT_FALSE(pass.Pending());
        return told;
    };
    // First pass: 2 and 5 online, 3 offline.
    EXPECT_TRUE(onePass({{2, kOnline}, {3, kOffline}, {5, kOnline}}).empty());
    EXPECT_EQ(pass.Count(), 2);
    // Every check fails: the online ones stay online, the offline one offline; the first
    // failure of the pass is the one to tell.
    EXPECT_EQ(onePass({{2, nullptr}, {3, nullptr}, {5, nullptr}}),
              (std::vector<bool>{true, false, false}));
    EXPECT_EQ(pass.Items()[2], "Strelok");
    EXPECT_EQ(pass.Items()[3], "");
    EXPECT_EQ(pass.Items()[5], "demo");
    // An answer replaces what was known: 5 went offline; 2 fails again and keeps its state.
    EXPECT_EQ(onePass({{2, nullptr}, {3, kOnline}, {5, kOffline}}), (std::vector<bool>{true}));
    EXPECT_EQ(pass.Items()[2], "Strelok");
    EXPECT_EQ(pass.Items()[3], "Ghost");
    EXPECT_EQ(pass.Items()[5], "");
    EXPECT_EQ(onePass({{2, kOffline}, {3, nullptr}, {5, nullptr}}),
              (std::vector<bool>{true, false}));
    EXPECT_EQ(pass.Count(), 1);
    EXPECT_EQ(pass.Items()[3], "Ghost");
    // A new name in an entry knows nothing of the old one's state.
    e.names[3] = "Other";
    EXPECT_EQ(onePass({{2, kOffline}, {3, nullptr}, {5, kOffline}}), (std::vector<bool>{true}));
    EXPECT_EQ(pass.Count(), 0);

    // A failure for an address nobody asked, or asked in an earlier pass, counts for nothing.
    pass.Restart();
    const auto r = pass.Next(e.Fn(), kCapital, number);
    ASSERT_TRUE(r);
    EXPECT_EQ(pass.PendingUrls(), (std::vector<std::string>{r->url}));
    EXPECT_FALSE(pass.Fail("http://127.0.0.1:9/other/inf.pl?short=1&login=Strelok&1", e.Fn()));
    pass.Restart();
    EXPECT_FALSE(pass.Fail(r->url, e.Fn()));
}

TEST(OnlineCheck, OnlineMarker) {
    EXPECT_TRUE(online::IsOnlineAnswer("  <HTML><BODY>login_online=1</BODY></HTML>"));
    EXPECT_TRUE(online::IsOnlineAnswer("login_online=10"));
    EXPECT_FALSE(online::IsOnlineAnswer("login_online=0"));
    EXPECT_FALSE(online::IsOnlineAnswer(""));
    EXPECT_FALSE(online::IsOnlineAnswer("LOGIN_ONLINE=1"));
}
