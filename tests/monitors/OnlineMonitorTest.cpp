#include "monitors/OnlineMonitor.h"

#include "app/ClickLabel.h"
#include "common/Cp1251.h"
#include "common/QtText.h"
#include "support/ShellFixture.h"
#include "support/Wait.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QTimer>

#include <map>

namespace {

constexpr const char* kOnline = "<HTML><BODY><PRE>login=x\nlogin_online=1\n</PRE></BODY></HTML>";
constexpr const char* kOffline = "<HTML><BODY><PRE>login=x\nlogin_online=0\n</PRE></BODY></HTML>";

class OnlineMonitorTest : public ::testing::Test {
protected:
    OnlineMonitorTest() {
        f.ShowCity("angelscity");  // the checks go to the capital all the same
        label = new ClickLabel(&f.host, "XPLabel7", QStringLiteral("Знакомых OnLine - 0"));
        monitor = new OnlineMonitor(&f.host, *f.ctx, f.Fake(BrowserRole::GameView), label,
                                    {[this](int k) {
                                         const auto it = entries.find(k);
                                         return it == entries.end() ? std::string() : it->second;
                                     },
                                     [this] { return checkOnline; }, [this] { return login; }});
        monitor->HideOnlineMenu();
        f.http.holdAsync = true;  // each check answered when the test says
    }
    std::vector<std::string> Checks() {
        std::vector<std::string> urls;
        for (const std::string& url : f.http.requested)
            if (url.find("inf.pl?short=1&") != std::string::npos)
                urls.push_back(url);
        return urls;
    }
    // The check sent to `url` is answered with `page`, or with an error without one.
    bool Answer(const std::string& url, const char* page) {
        if (page)
            f.http.pages[url] = page;
        else
            f.http.failing.insert(url);
        return f.http.Release(url);
    }
    // The lines of the error log that tell of failed checks.
    std::vector<std::string> Logged() {
        std::vector<std::string> lines;
        for (const std::string& line : f.errorLog->Lines())
            if (line.find("Ошибка связи (OnLine): "_w) != std::string::npos)
                lines.push_back(line.substr(line.find(' ') + 1));
        return lines;
    }
    std::vector<QString> Visible() {
        std::vector<QString> names;
        for (int k = 0; k < 30; ++k)
            if (monitor->Item(k)->isVisible())
                names.push_back(QString::number(k) + " " + monitor->Item(k)->text());
        return names;
    }
    std::string Capital() { return f.settings.cities.Capital(); }

    ShellFixture f;
    std::map<int, std::string> entries{{2, "Strelok"}, {5, "Лучник"_w}};
    bool checkOnline = true;
    std::string login = "demo";
    ClickLabel* label;
    OnlineMonitor* monitor;
};

}  // namespace

TEST_F(OnlineMonitorTest, MenusTimersAndNames) {
    EXPECT_EQ(label->text(), "Знакомых OnLine -");
    QMenu* onlineMenu = monitor->OnlineMenu();
    EXPECT_EQ(onlineMenu->objectName(), "PopOn");
    ASSERT_EQ(onlineMenu->actions().size(), 30);
    EXPECT_EQ(onlineMenu->actions()[0]->objectName(), "Up1");
    EXPECT_EQ(onlineMenu->actions()[1]->objectName(), "N36");
    EXPECT_EQ(onlineMenu->actions()[2]->objectName(), "N41");
    EXPECT_EQ(onlineMenu->actions()[3]->objectName(), "N43");
    EXPECT_EQ(onlineMenu->actions()[29]->objectName(), "N69");
    EXPECT_TRUE(Visible().empty());
    ASSERT_EQ(monitor->OnlineReferMenu()->actions().size(), 1);
    EXPECT_EQ(monitor->OnlineReferMenu()->actions()[0]->objectName(), "N37");
    EXPECT_EQ(monitor->OnlineReferMenu()->actions()[0]->text(), "Обновить...");
    EXPECT_EQ(monitor->NextCheckTimer()->interval(), 5000);
    EXPECT_FALSE(monitor->NextCheckTimer()->isActive());
    EXPECT_FALSE(monitor->OnlineCheckTimer()->isActive());
    EXPECT_EQ(monitor->CheckIndex(), 1);
}

TEST_F(OnlineMonitorTest, APassChecksTheUsedEntriesOnePerTick) {
    monitor->StartOnlineCheck();
    EXPECT_EQ(monitor->OnlineCheckTimer()->interval(), 300000);
    EXPECT_TRUE(monitor->OnlineCheckTimer()->isActive());
    EXPECT_TRUE(monitor->NextCheckTimer()->isActive());
    auto checks = Checks();
    ASSERT_EQ(checks.size(), 1u);  // entry 2 at once, entry 1 skipped without a tick
    EXPECT_EQ(checks[0].rfind(Capital() + "inf.pl?short=1&login=Strelok&", 0), 0u) << checks[0];
    monitor->CheckNextNow();
    checks = Checks();
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_EQ(checks[1].rfind(Capital() + "inf.pl?short=1&login=%CB%F3%F7%ED%E8%EA&", 0), 0u)
        << checks[1];
    monitor->CheckNextNow();  // nothing left: the pass is over
    EXPECT_EQ(Checks().size(), 2u);
    EXPECT_FALSE(monitor->NextCheckTimer()->isActive());
    EXPECT_TRUE(monitor->OnlineCheckTimer()->isActive());

    // The answer for entry 5 comes; the one for entry 2 comes after entry 5's check went out,
    // too late: that check was given up and is told once.
    ASSERT_TRUE(Answer(checks[1], kOnline));
    ASSERT_TRUE(Answer(checks[0], kOnline));
    EXPECT_EQ(Visible(), (std::vector<QString>{"5 Лучник"}));
    EXPECT_EQ(Logged(), (std::vector<std::string>{"Ошибка связи (OnLine): "_w + checks[0]}));
    EXPECT_EQ(label->text(), "Знакомых OnLine - 1");

    // Choosing the name: the private tag on the clipboard, pasted into the game page.
    f.gameView.ClearRequests();
    monitor->Item(5)->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "private [Лучник] ");
    ASSERT_EQ(f.gameView.Requests().size(), 1u);
    EXPECT_EQ(f.gameView.Requests()[0].kind, FakeBrowser::Kind::Paste);

    // The next pass empties the menu first.
    monitor->StartOnlineCheckNow();
    EXPECT_TRUE(Visible().empty());
    EXPECT_EQ(label->text(), "Знакомых OnLine - 0");
    EXPECT_EQ(Checks().size(), 3u);
}

TEST_F(OnlineMonitorTest, AnAnswerWhoseEntryChangedIsDroppedAndEntry30IsNeverChecked) {
    entries = {{29, "Last"}, {30, "Never"}};
    monitor->StartOnlineCheck();
    auto checks = Checks();
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_NE(checks[0].find("login=Last&"), std::string::npos);
    monitor->CheckNextNow();
    EXPECT_EQ(Checks().size(), 1u);
    entries[29] = "Other";
    ASSERT_TRUE(Answer(checks[0], kOnline));
    EXPECT_TRUE(Visible().empty());
    // An answer for an address that was not asked adds nothing either.
    entries[29] = "Last";
    monitor->RefreshOnlineList();
    const std::string asked = Checks().back();
    monitor->ReadOnlineAnswer("http://127.0.0.1:9/other/" + asked.substr(asked.find("inf.pl")),
                              {true, cp1251::Text::FromBytes(kOnline), {}});
    EXPECT_TRUE(Visible().empty());
    ASSERT_TRUE(Answer(asked, kOnline));
    EXPECT_EQ(Visible(), (std::vector<QString>{"29 Last"}));
}

TEST_F(OnlineMonitorTest, TheSettingAndTheLogin) {
    checkOnline = false;
    monitor->StartOnlineCheck();
    EXPECT_TRUE(Checks().empty());
    EXPECT_FALSE(monitor->OnlineCheckTimer()->isActive());
    EXPECT_EQ(label->text(), "Знакомых OnLine - 0");

    // "Обновить..." runs one pass with the setting off, and no further passes follow.
    monitor->OnlineReferMenu()->actions()[0]->trigger();
    EXPECT_EQ(Checks().size(), 1u);
    EXPECT_TRUE(monitor->NextCheckTimer()->isActive());
    EXPECT_FALSE(monitor->OnlineCheckTimer()->isActive());

    // XPCheckBox1's click before the first login only changes the box.
    f.http.requested.clear();
    checkOnline = true;
    login.clear();
    monitor->CheckOnlineSwitched();
    EXPECT_TRUE(Checks().empty());
    login = "demo";
    monitor->CheckOnlineSwitched();
    EXPECT_EQ(Checks().size(), 1u);
    EXPECT_TRUE(monitor->OnlineCheckTimer()->isActive());
}

TEST_F(OnlineMonitorTest, ACheckThatNeverCompletesIsGivenUpAndLeftOut) {
    EXPECT_EQ(monitor->CheckTimeout()->interval(), 10000);
    monitor->CheckTimeout()->setInterval(20);
    entries = {{3, "Slow"}};
    monitor->StartOnlineCheck();
    const auto checks = Checks();
    ASSERT_EQ(checks.size(), 1u);
    ASSERT_TRUE(WaitUntil([this] { return !Logged().empty(); }, 5000));
    EXPECT_FALSE(monitor->CheckTimeout()->isActive());
    ASSERT_TRUE(Answer(checks[0], kOnline));  // too late: dropped
    EXPECT_TRUE(Visible().empty());

    // An answer in time ends the wait.
    f.http.requested.clear();
    monitor->RefreshOnlineList();
    ASSERT_TRUE(Answer(Checks().at(0), kOnline));
    EXPECT_FALSE(monitor->CheckTimeout()->isActive());
    EXPECT_EQ(Visible(), (std::vector<QString>{"3 Slow"}));
    EXPECT_EQ(Logged().size(), 1u);
}

// A check that fails (refused, timed out, an error status) is no offline answer: its entry keeps
// what it was last known as, and each pass with failures writes one line.
TEST_F(OnlineMonitorTest, FailedChecksKeepTheLastKnownStateAndAreToldOncePerPass) {
    entries = {{2, "Strelok"}, {3, "Ghost"}, {5, "Лучник"_w}};
    auto pass = [this](const std::vector<const char*>& pages) {
        f.http.requested.clear();
        monitor->StartOnlineCheckNow();
        for (std::size_t i = 0; i < pages.size(); ++i) {
            if (i > 0)
                monitor->CheckNextNow();
            const auto checks = Checks();
            ASSERT_EQ(checks.size(), i + 1);
            ASSERT_TRUE(Answer(checks[i], pages[i]));
        }
        monitor->CheckNextNow();
        EXPECT_FALSE(monitor->NextCheckTimer()->isActive());
    };
    pass({kOnline, kOffline, kOnline});
    EXPECT_EQ(label->text(), "Знакомых OnLine - 2");
    EXPECT_TRUE(Logged().empty());

    pass({nullptr, nullptr, nullptr});
    EXPECT_EQ(label->text(), "Знакомых OnLine - 2");
    EXPECT_EQ(Visible(), (std::vector<QString>{"2 Strelok", "5 Лучник"}));
    const std::string capital = Capital() + "inf.pl?short=1&login=";
    ASSERT_EQ(Logged().size(), 1u);
    EXPECT_EQ(Logged()[0].rfind("Ошибка связи (OnLine): "_w + capital + "Strelok&", 0), 0u)
        << Logged()[0];

    // Entry 5 answers offline now, entry 3 online; entry 2 fails again and stays online.
    pass({nullptr, kOnline, kOffline});
    EXPECT_EQ(Visible(), (std::vector<QString>{"2 Strelok", "3 Ghost"}));
    EXPECT_EQ(Logged().size(), 2u);
}
