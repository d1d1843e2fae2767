#include "app/Base64Unit.h"
#include "app/HotkeyTimer.h"
#include "app/PanelNtr.h"
#include "app/Unit1.h"
#include "common/Cp1251.h"
#include "common/QtText.h"
#include "support/ShellFixture.h"

#include "support/Files.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QTemporaryDir>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

void WriteConfig(const fs::path& dir, const std::vector<std::string>& lines) {
    std::ofstream(dir / "config.ex", std::ios::binary)
        << base64unit::Pack(ConfigStore::JoinPlain(lines));
}

struct Program {
    explicit Program(const fs::path& dir, std::string engineVersion = "102.0.5005.177",
                     int built = 102) {
        ShellServices s;
        s.programDir = dir;
        s.engineVersion = std::move(engineVersion);
        s.builtEngineMajor = built;
        s.makeBrowser = [](QObject* parent, const char*) -> Browser* {
            return new FakeBrowser(parent);
        };
        s.http = std::make_unique<FakeHttp>();
        s.dialogs = &dialogs;
        form = std::make_unique<TForm1>(std::move(s));
    }
    RecordingDialogs dialogs;
    std::unique_ptr<TForm1> form;
};

}  // namespace

TEST(Startup, ALineThatIsNotANumberEndsTheRestoreThere) {
    QTemporaryDir tmp;
    const fs::path dir = tmp.path().toStdString();
    std::vector<std::string> lines = DefaultConfigLines();
    for (int n : {62, 63, 64, 66, 68, 76})
        lines[std::size_t(n)] = "ok";
    lines[67] = "2";
    lines[70] = "abc";
    WriteConfig(dir, lines);

    Program p(dir);
    bool spinRestored = false, popOnHidden = false;
    p.form->Startup().restoreSpinEdit1 = [&] { spinRestored = true; };
    p.form->Startup().hidePopOn = [&] { popOnHidden = true; };
    p.form->Start();

    PanelNtr* s = p.form->Settings();
    EXPECT_TRUE(s->Check1()->isChecked());
    EXPECT_TRUE(s->Check2()->isChecked());
    EXPECT_TRUE(s->XPCheckBox1()->isChecked());
    EXPECT_TRUE(s->Check3()->isChecked());
    EXPECT_TRUE(s->RB(2)->isChecked());
    EXPECT_TRUE(s->XPCheckBox2()->isChecked());
    EXPECT_TRUE(s->CheckTumerBK()->isChecked());
    EXPECT_TRUE(p.form->TimerEsc()->IsEnabled());  // restoring Check3 starts TimerEsc
    EXPECT_FALSE(spinRestored);
    EXPECT_FALSE(popOnHidden);
    const std::string report = ReadFile(dir / "BugsReport.txt");
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 1);
    EXPECT_NE(report.find("Ошибка в файле config.ex\r\n"_w), std::string::npos);
    EXPECT_TRUE(p.dialogs.shown.empty());
}

TEST(Startup, MissingConfigWarnsOnceAndRunsOnTheDefaults) {
    QTemporaryDir tmp;
    const fs::path dir = tmp.path().toStdString();
    Program p(dir);
    bool popOnHidden = false;
    p.form->Startup().hidePopOn = [&] { popOnHidden = true; };
    p.form->Start();
    ASSERT_EQ(p.dialogs.shown.size(), 1u);
    EXPECT_EQ(p.dialogs.shown[0].kind, RecordingDialogs::Shown::Warning);
    EXPECT_EQ(p.dialogs.shown[0].text, "I/O - config.ex");
    const std::string report = ReadFile(dir / "BugsReport.txt");
    EXPECT_EQ(report.substr(report.find(' ')), " I/O - config.ex\r\n");
    EXPECT_TRUE(popOnHidden);  // the defaults hold numbers where numbers belong
    EXPECT_FALSE(p.form->TimerEsc()->IsEnabled());
}

TEST(Startup, EngineVersionDecidesIeVersionOk) {
    struct Case {
        std::string version;
        int built;
        const char* caption;
        bool ok;
    } cases[] = {
        {"102.0.5005.177", 102, "System: IE version - 102", true},
        {"108.0.5359.94", 102, "System: IE version - 108", true},
        {"90.0.4430.228", 102, "System: IE version - 90.", false},
        {"", 102, "System: IE version - ", false},
    };
    for (const auto& c : cases) {
        QTemporaryDir tmp;
        WriteConfig(tmp.path().toStdString(), DefaultConfigLines());
        Program p(tmp.path().toStdString(), c.version, c.built);
        p.form->Start();
        EXPECT_EQ(p.form->Settings()->XPGroupBox11()->title(), QString::fromUtf8(c.caption))
            << c.version;
        EXPECT_EQ(p.form->IeVersionOk(), c.ok) << c.version;
        EXPECT_FALSE(fs::exists(fs::path(tmp.path().toStdString()) / "BugsReport.txt"));
    }
}

TEST(Startup, ClosingWithCheck1EmptiesTheSavedLogins) {
    QTemporaryDir tmp;
    const fs::path dir = tmp.path().toStdString();
    std::vector<std::string> lines = DefaultConfigLines();
    for (std::size_t n = 0; n <= 9; ++n)
        lines[n] = "slot" + std::to_string(n);
    lines[15] = "friend";
    lines[62] = "ok";
    WriteConfig(dir, lines);
    {
        Program p(dir);
        p.form->Start();
        p.form->FormClose();
        p.form->FormClose();  // a second close stores nothing more
    }
    ConfigStore stored;
    stored.LoadConfig(dir);
    for (std::size_t n = 0; n <= 9; ++n)
        EXPECT_EQ(stored.Read(n), "") << n;
    EXPECT_EQ(stored.Read(15), "friend");
    EXPECT_FALSE(fs::exists(dir / "config.temp"));
}
