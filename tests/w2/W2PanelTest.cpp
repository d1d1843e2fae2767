// W2Window, the contacts and the information links on a shell context of fakes.
#include "app/ConfigStore.h"
#include "app/ErrorLog.h"
#include "app/ProgramSettingsFile.h"
#include "app/SettingsPanel.h"
#include "common/Cp1251.h"
#include "common/QtText.h"
#include "support/ShellFixture.h"
#include "support/Wait.h"
#include "w2/Contacts.h"
#include "w2/InfoLinks.h"
#include "w2/SlotSpinBox.h"
#include "w2/W2Window.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSet>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using Kind = FakeBrowser::Kind;

// Reads a page from the w2 folder under VARSEL_FIXTURES, or under the current directory when the
// variable is not set. Binary mode keeps the Windows-1251 bytes and the line ends as they are on
// disk. A file that cannot be opened fails the test by name but does not stop it: the caller goes
// on with an empty string.
std::string Fixture(const std::string& name) {
    const char* dir = std::getenv("VARSEL_FIXTURES");
    std::ifstream in(std::filesystem::path(dir ? dir : ".") / "w2" / name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return {std::istreambuf_iterator<char>(in), {}};
}

// FromQString turns the clipboard's text into the byte form of the _w literals, so the two can be
// compared directly.
std::string Clipboard() {
    return FromQString(QGuiApplication::clipboard()->text());
}

// Addresses in the order in which they were asked for, counted from the last ClearRequests().
// Writes, pastes and other kinds of request are skipped, so an empty result means only that
// nothing was navigated.
std::vector<std::string> Navigations(const FakeBrowser& b) {
    std::vector<std::string> out;
    for (const auto& r : b.Requests())
        if (r.kind == Kind::Navigate)
            out.push_back(r.url);
    return out;
}

// The counterpart of Navigations() for documents written into the browser. Its size is how the
// tests count rebuilds, so a page rebuilt twice shows up as one entry too many.
std::vector<std::string> Written(const FakeBrowser& b) {
    std::vector<std::string> out;
    for (const auto& r : b.Requests())
        if (r.kind == Kind::WriteDocument)
            out.push_back(r.body);
    return out;
}

// An entry that opens a submenu is listed under the submenu's object name, because the name of
// interest sits on the QMenu and not on the action Qt makes for it. Plain commands are listed
// under their own names.
QStringList Names(const QMenu* menu) {
    QStringList names;
    for (QAction* a : menu->actions())
        names << (a->menu() ? a->menu()->objectName() : a->objectName());
    return names;
}

// The main window's two menus and W2, built on the fixture as WireW2 builds them.
struct W2Fixture : ShellFixture {
    // `w2Geometry`: what settings.ini keeps of W2's size and position.
    explicit W2Fixture(const std::string& w2Geometry = {}) {
        // Has to be in the settings before W2Window is built below: the geometry tests look at the
        // window's place straight after construction, without showing it first.
        settings.w2Geometry = w2Geometry;
        // The order matters from here on: the information menu takes the find command from
        // contacts, and W2Window takes references to both objects, so contacts comes first, then
        // links, then the window.
        contacts = new Contacts(*ctx, Fake(BrowserRole::W2), &host, &host);
        links = new InfoLinks(*ctx, Fake(BrowserRole::W2), &host);
        contacts->AddTo(&contactsMenu);
        links->AddTo(&infoMenu, contacts->FindCharacterItem());
        w2 = std::make_unique<W2Window>(
            *ctx, Fake(BrowserRole::W2), *contacts, *links,
            [](const std::string& page, const char* key) {
                // A small calculator: the price of one helmet when the page shows it.
                return std::string(key) == "mani" && page.find("i/helmet4.gif") != page.npos ? 23
                                                                                             : 0;
            },
            &host);
        // The counter tells a request to show W2 apart from W2 showing itself on a navigation;
        // both leave the window visible, so visibility alone would not prove that the signal came.
        QObject::connect(contacts, &Contacts::ShowW2Requested, [this] {
            ++showW2Calls;
            w2->ShowWindow();
        });
        QObject::connect(contacts, &Contacts::HideW2Requested, [this] { w2->hide(); });
        QObject::connect(contacts, &Contacts::ShowMainWindowRequested, [this] { ++showMainCalls; });
        // Cities of the fixture: http://127.0.0.1:1/<key>/.
    }
    std::string Capital() const { return settings.cities.Capital(); }
    template <class T>
    T* W2Child(const char* name) const {
        return w2->findChild<T*>(QLatin1String(name));
    }
    // The address and title are set before the document completes, so that whatever W2 does on
    // completion sees the new page's location and not the previous one's. The call may return
    // while fetches for an information page are still out; CompleteAndWait() is for tests that
    // need their result.
    void Complete(const std::string& url, const std::string& html = "<HTML></HTML>",
                  const std::string& title = {}) {
        w2View.SetLocation(url, title);
        w2View.CompleteDocument(html);
    }
    // Completes a page and waits until the fetches it started are answered.
    void CompleteAndWait(const std::string& url, const std::string& html) {
        Complete(url, html);
        // A failed ASSERT leaves just this helper, not the test that called it. The test then goes
        // on and its own checks fail as well, so the first failure reported is the one to read.
        ASSERT_TRUE(WaitUntil([this] { return !w2->InfoPageFetching(); }));
    }

    // Members go in reverse order of declaration, so w2 is destroyed before the two menus it
    // shares commands with, and all of them before the ShellFixture part that holds the context
    // they were built on.
    QMenu infoMenu, contactsMenu;
    Contacts* contacts;
    InfoLinks* links;
    std::unique_ptr<W2Window> w2;
    int showW2Calls = 0;
    int showMainCalls = 0;
};

}  // namespace

TEST(W2Window, LooksAndMenus) {
    W2Fixture f;
    W2Window& w = *f.w2;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Varsel - Lite - W2"));
    EXPECT_EQ(w.size(), QSize(660, 481));
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(w.isVisible());

    // The buttons overlap a little on purpose of the layout being checked: the first ends at 5 +
    // 17 = 22 while the second starts at 21, and the third ends at 78 + 18 = 96 while the fourth
    // starts at 94. The last ends at 110 + 32 = 142, just before the address field at 144.
    struct Button {
        const char* name;
        const char* caption;
        int x, w;
    } buttons[] = {{"XPButton1", "<", 5, 17},
                   {"XPButton2", "Обновить", 21, 58},
                   {"XPButton4", "S", 78, 18},
                   {"XPButton3", ">", 94, 17},
                   {"XPButton5", "Self", 110, 32}};
    for (const auto& b : buttons) {
        auto* button = f.W2Child<QPushButton>(b.name);
        ASSERT_TRUE(button) << b.name;
        EXPECT_EQ(button->text(), QString::fromUtf8(b.caption));
        EXPECT_EQ(button->x(), b.x) << b.name;
        EXPECT_EQ(button->width(), b.w) << b.name;
    }
    EXPECT_EQ(f.W2Child<QWidget>("ToolBar1")->height(), 27);
    EXPECT_EQ(w.AddressEdit()->text(), QStringLiteral("http://"));
    EXPECT_EQ(w.AddressEdit()->x(), 144);
    EXPECT_EQ(w.AddressEdit()->font().family(), QStringLiteral("Times New Roman"));
    EXPECT_EQ(w.AddressEdit()->palette().color(QPalette::Text), QColor(0, 0, 128));
    // The widths that follow the window are read after it is shown and the pending events are
    // handled, since Qt delivers the resize of a hidden window only then.
    w.show();
    QApplication::processEvents();
    // The field starts at 144, so a width of the panel less 148 leaves 4 pixels free at the right
    // edge, whatever the window's size.
    EXPECT_EQ(w.AddressEdit()->width(), f.W2Child<QWidget>("PanelMenu")->width() - 148);
    EXPECT_EQ(f.W2Child<QWidget>("PanelMenu")->width(), f.W2Child<QWidget>("ToolBar1")->width());
    EXPECT_EQ(w.SymbolPanel()->size(), QSize(169, 65));
    EXPECT_FALSE(w.SymbolPanel()->isVisible());
    EXPECT_EQ(f.W2Child<QGroupBox>("XPGroupBox1")->title(), QStringLiteral("Вставить символ:"));

    const QList<QMenu*> menus = w.menuBar()->findChildren<QMenu*>(Qt::FindDirectChildrenOnly);
    QMenu* info = f.W2Child<QMenu>("MM2Info");
    QMenu* people = f.W2Child<QMenu>("MM2Contacts");
    ASSERT_TRUE(info && people);
    EXPECT_EQ(info->title(), QStringLiteral("Информация"));
    EXPECT_EQ(people->title(), QStringLiteral("БКовцы"));
    EXPECT_EQ(Names(info), (QStringList{"N35", "N30", "Ufptns1", "N70", "N31", "N72", "N71", "N32",
                                        "N33", "N20"}));
    QStringList contactItems = Names(people);
    // One leading command and thirty contacts, so the index in this menu equals the slot number:
    // index 3 is slot 3. The object names do not follow the slots (index 6 is N5), so code that
    // looks for a contact has to count positions and not read names.
    ASSERT_EQ(contactItems.size(), 31);
    EXPECT_EQ(contactItems.first(), "N06");
    EXPECT_EQ(contactItems[5], "N011");
    EXPECT_EQ(contactItems[6], "N5");
    EXPECT_EQ(contactItems[30], "n29");
    // One command object in both windows' menus.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(info->actions()[i], f.infoMenu.actions()[i]) << i;
    // These are the same QAction pointers in the same order, not equal copies. A contact's caption
    // or visibility changed once therefore shows in both windows.
    EXPECT_EQ(f.contactsMenu.actions(), people->actions());
    EXPECT_EQ(f.contacts->On(1)->property("action").toString(), "on1");
    EXPECT_EQ(f.contacts->On(30)->property("category").toString(), "onBKoff");
}

// The one-letter buttons and the mode button say what they do; the mode's tip follows the mode.
TEST(W2Window, TheTerseButtonsSayWhatTheyDo) {
    W2Fixture f;
    QSet<QString> tips;
    for (const char* name : {"XPButton1", "XPButton4", "XPButton3", "XPButton5"}) {
        const QString tip = f.W2Child<QPushButton>(name)->toolTip();
        EXPECT_FALSE(tip.isEmpty()) << name;
        tips.insert(tip);
    }
    // A set drops duplicates, so four entries mean that no two of the buttons share a tip.
    // XPButton2 is not in the loop because its caption is already a word.
    EXPECT_EQ(tips.size(), 4);
    auto* mode = f.W2Child<QPushButton>("XPButton5");
    const QString selfTip = mode->toolTip();
    EXPECT_TRUE(selfTip.startsWith(QStringLiteral("Self"))) << selfTip.toStdString();
    mode->click();
    EXPECT_EQ(mode->text(), QStringLiteral("New"));
    EXPECT_TRUE(mode->toolTip().startsWith(QStringLiteral("New"))) << mode->toolTip().toStdString();
    mode->click();
    EXPECT_EQ(mode->toolTip(), selfTip);
}

// W2's size and position go to settings.ini when it is hidden and come back at the next start,
// on a screen that exists.
TEST(W2Window, SizeAndPositionAreKeptAndComeBackOnAScreen) {
    std::filesystem::path dir;
    {
        W2Fixture f;
        // Hiding a window that is already hidden brings no hide event, so no file may appear;
        // otherwise a run in which W2 was not opened would store a place the user did not choose.
        f.w2->hide();  // never shown: nothing to keep
        EXPECT_FALSE(std::filesystem::exists(f.Dir() / "settings.ini"));
        f.w2->ShowWindow();
        // The geometry is set after ShowWindow(), because the first showing centres a window that
        // has no stored place and would overwrite it. The stored text is x, y, width, height, as
        // the next check shows.
        f.w2->setGeometry(30, 40, 500, 300);
        f.w2->close();
        EXPECT_EQ(LoadProgramSettings(f.Dir(), {}).w2Geometry, "30,40,500,300");
    }
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    W2Fixture same("30,40,500,300");
    EXPECT_EQ(same.w2->geometry(), QRect(30, 40, 500, 300));
    same.w2->ShowWindow();  // not centred on the main window once more
    EXPECT_EQ(same.w2->geometry(), QRect(30, 40, 500, 300));
    // Both coordinates lie off the screen. The window is moved to where it fits whole in the
    // primary screen's available area, and keeps its 500 by 300 size.
    W2Fixture gone("9000,-7000,500,300");  // a screen no longer there
    EXPECT_TRUE(screen.contains(gone.w2->geometry())) << gone.w2->geometry().x();
    EXPECT_EQ(gone.w2->size(), QSize(500, 300));
    // Three numbers where four are needed: the value is ignored as a whole and the default 660 by
    // 481 stays, with no attempt to use the part that could be read.
    W2Fixture bad("30,40,500");
    EXPECT_EQ(bad.w2->size(), QSize(660, 481));
}

TEST(W2Window, ShowsOnNavigationAndClosingOnlyHides) {
    W2Fixture f;
    f.w2View.Navigate("http://x/"_gt);
    EXPECT_TRUE(f.w2->isVisible());
    // Closing hides the window and keeps the object, so the second navigation can bring the same
    // W2 back. Were it destroyed on close, the browser's next signal would find no window to show.
    f.w2->close();
    EXPECT_FALSE(f.w2->isVisible());
    f.w2View.Navigate("http://y/"_gt);
    EXPECT_TRUE(f.w2->isVisible());
}

TEST(W2Window, AddressFieldAndButtons) {
    W2Fixture f;
    W2Window& w = *f.w2;
    f.Complete("http://a.example/page");
    EXPECT_EQ(w.AddressEdit()->text(), QStringLiteral("http://a.example/page"));

    f.w2View.ClearRequests();
    w.AddressEdit()->setText(QStringLiteral("http://typed.example/"));
    QTest::keyClick(w.AddressEdit(), Qt::Key_Return);
    EXPECT_EQ(w.AddressEdit()->text(),
              QStringLiteral("http://typed.example/"));  // nothing inserted
    // The button loads what stands in the field, not the page last shown: the field was changed by
    // hand after the first navigation, and the second one goes to the changed text.
    w.AddressEdit()->setText(QStringLiteral("http://other.example/"));
    f.W2Child<QPushButton>("XPButton2")->click();
    EXPECT_EQ(Navigations(f.w2View),
              (std::vector<std::string>{"http://typed.example/", "http://other.example/"}));

    // The two failures are treated differently: a forward step that fails is swallowed, a failed
    // stop is written to the log. The single line checked below covers both, since a logged
    // forward would make it two.
    f.w2View.SetForwardResult(false);
    f.W2Child<QPushButton>("XPButton3")->click();  // nothing to go forward to: ignored
    f.w2View.SetStopResult(false);
    f.W2Child<QPushButton>("XPButton4")->click();
    ASSERT_EQ(f.errorLog->Lines().size(), 1u);
    EXPECT_NE(f.errorLog->Lines()[0].find("Ошибка - Stop"_w), std::string::npos);
    f.w2View.SetStopResult(true);
    f.W2Child<QPushButton>("XPButton4")->click();
    EXPECT_EQ(f.errorLog->Lines().size(), 1u);
}

TEST(W2Window, HistoryShiftsAndCaptions) {
    W2Fixture f;
    W2Window& w = *f.w2;
    // These sit on both sides of the caption limit of 50 characters: 47 + 4 = 51 is one too long,
    // and 50 fits and must stay whole. In this test the long one belongs to the first page, which
    // drops out; its shortening is checked in the next test.
    const std::string long51 = std::string(47, 'T') + "tail", exact50(50, 'E');
    f.Complete("http://h/1", "<HTML></HTML>", long51);
    f.Complete("http://h/2", "<HTML></HTML>", exact50);
    // Eleven pages go into ten places, newest first: page 11 lands at index 0, page 5 at 11 - 5 =
    // 6, page 2 at index 9, and page 1 falls off the end.
    for (int i = 3; i <= 11; ++i)
        f.Complete("http://h/" + std::to_string(i), "<HTML></HTML>", "page " + std::to_string(i));
    f.Complete("http://h/5", "<HTML></HTML>", "changed title");  // already held: no change

    // The captions are filled in before the menu opens, and the pop-up does not block: the click
    // returns with the menu on screen, so the test can look at it and has to hide it itself.
    f.W2Child<QPushButton>("XPButton1")->click();  // refreshes, then pops the menu up
    QMenu* back = w.UrlBack();
    EXPECT_TRUE(back->isVisible());
    back->hide();
    const QStringList names = Names(back);
    EXPECT_EQ(names,
              (QStringList{"N9", "N10", "N12", "N13", "N14", "N15", "N16", "N17", "N18", "N19"}));
    EXPECT_EQ(back->actions()[0]->text(), QStringLiteral("page 11"));
    EXPECT_EQ(back->actions()[6]->text(), QStringLiteral("page 5"));
    EXPECT_EQ(back->actions()[9]->text(), ToQString(exact50));  // "http://h/1" dropped out
    EXPECT_EQ(w.History().Url(9), "http://h/2"_gt);
    for (QAction* a : back->actions())
        EXPECT_TRUE(a->isVisible());

    f.w2View.ClearRequests();
    back->actions()[6]->trigger();
    EXPECT_EQ(Navigations(f.w2View), std::vector<std::string>{"http://h/5"});
}

TEST(W2Window, HistoryCaptionShortenedWhenThePopUpOpens) {
    W2Fixture f;
    const std::string long51 = std::string(47, 'T') + "tail";
    f.Complete("http://h/1", "<HTML></HTML>", long51);
    QMenu* back = f.w2->UrlBack();
    EXPECT_FALSE(back->actions()[1]->isVisible());
    // Captions and visibility are brought up to date when the pop-up opens, not when a page
    // completes. The 51 characters become 47 plus three dots, exactly 50, and the unused second
    // place stays hidden.
    f.w2->ShowHistory();
    back->hide();
    EXPECT_EQ(back->actions()[0]->text(), ToQString(std::string(47, 'T') + "..."));
    EXPECT_TRUE(back->actions()[0]->isVisible());
    EXPECT_FALSE(back->actions()[1]->isVisible());
}

TEST(W2Window, NewWindowsInSelfModeLoadTheRequestedAddress) {
    W2Fixture f;
    W2Window& w = *f.w2;
    // A status text with another address is put in place first, so that the next check can tell
    // the requested address from the fallback.
    emit f.w2View.StatusTextChanged("http://stale.example/"_gt);
    EXPECT_EQ(w.LastStatusText(), "http://stale.example/"_gt);

    // The request is passed by reference and the answer is read from it after the emit: cancel set
    // means that no window is to be opened. The navigation itself comes later from the event loop,
    // which is why the test waits for it and does not look at once.
    NewWindowRequest request{"http://asked.example/"_gt, nullptr, false};
    emit f.w2View.NewWindow(request);
    EXPECT_TRUE(request.cancel);
    ASSERT_TRUE(WaitUntil([&] { return !Navigations(f.w2View).empty(); }, 2000));
    EXPECT_EQ(Navigations(f.w2View), std::vector<std::string>{"http://asked.example/"});

    // No address from the engine: the status text is the fallback.
    f.w2View.ClearRequests();
    NewWindowRequest blank;
    emit f.w2View.NewWindow(blank);
    ASSERT_TRUE(WaitUntil([&] { return !Navigations(f.w2View).empty(); }, 2000));
    EXPECT_EQ(Navigations(f.w2View), std::vector<std::string>{"http://stale.example/"});

    f.W2Child<QPushButton>("XPButton5")->click();
    // In this mode W2 leaves the request as it came: not cancelled, no browser given to open in,
    // and nothing loaded here. The short wait gives a deferred navigation, as used in the other
    // mode, time to show itself if it were started by mistake.
    EXPECT_FALSE(w.SelfMode());
    EXPECT_EQ(f.W2Child<QPushButton>("XPButton5")->text(), QStringLiteral("New"));
    f.w2View.ClearRequests();
    NewWindowRequest own{"http://own.example/"_gt, nullptr, false};
    emit f.w2View.NewWindow(own);
    QTest::qWait(20);
    EXPECT_FALSE(own.cancel);
    EXPECT_EQ(own.openIn, nullptr);
    EXPECT_TRUE(Navigations(f.w2View).empty());
    f.W2Child<QPushButton>("XPButton5")->click();
    EXPECT_TRUE(w.SelfMode());
    EXPECT_EQ(f.W2Child<QPushButton>("XPButton5")->text(), QStringLiteral("Self"));
}

TEST(W2Window, BattleLogsGoToTheChosenAnalyzer) {
    W2Fixture f;
    const std::string sun = f.settings.cities.BaseUrl("suncity");
    const std::string log = sun + "logs.pl?log=777.1";
    // Button 1 and 2 pass the log's full address as a parameter, button 3 stays on the same site
    // and turns log=777.1 into analiz=777.1, and button 4, with its empty target, stands for no
    // redirect at all.
    struct Case {
        int rb;
        std::string target;
    } cases[] = {
        {1, "http://127.0.0.1:1/sh/logs/?bkurl=" + sun + "logs.pl?log=777.1"},
        {2, "http://127.0.0.1:1/darclan/cgi-bin/analizator.pl?Log=" + sun +
                "logs.pl?log=777.1&Score=on&Graph=on&GraphType=1"},
        {3, sun + "logs.pl?analiz=777.1"},
        {4, ""},
    };
    for (const auto& c : cases) {
        f.settingsPanel->AnalyzerButton(c.rb)->setChecked(true);
        f.w2View.ClearRequests();
        f.Complete(log);
        const auto nav = Navigations(f.w2View);
        if (c.target.empty()) {
            EXPECT_TRUE(nav.empty()) << c.rb;
            continue;
        }
        EXPECT_EQ(nav, std::vector<std::string>{c.target}) << c.rb;
        f.w2View.ClearRequests();
        // The targets of buttons 1 and 2 contain logs.pl?log=777.1 inside their own query. A test
        // for that text anywhere in the address would match again and send W2 round in a loop, so
        // a completed analyzer page must start no navigation.
        f.Complete(c.target);  // the analyzer's page
        EXPECT_TRUE(Navigations(f.w2View).empty()) << c.rb;
    }
}

TEST(W2Window, SymbolPanel) {
    W2Fixture f;
    W2Window& w = *f.w2;
    // isVisible() is false for a child of a hidden window, so without this the panel checks would
    // fail even when the toggle works.
    w.show();
    w.ToggleSymbolPanel();
    EXPECT_TRUE(w.SymbolPanel()->isVisible());
    w.ToggleSymbolPanel();
    EXPECT_FALSE(w.SymbolPanel()->isVisible());
    w.ToggleSymbolPanel();
    f.W2Child<QPushButton>("XPButton6")->click();
    EXPECT_FALSE(w.SymbolPanel()->isVisible());

    QGuiApplication::clipboard()->setText(QStringLiteral("old"));
    auto* enter = f.W2Child<QLabel>("XPLabel1");
    ASSERT_TRUE(enter);
    EXPECT_EQ(enter->text(), QStringLiteral("Enter"));
    // The carriage return reaches the page by way of the clipboard: it replaces what was there,
    // and the paste follows as the last request to the browser. The clipboard has to be filled
    // before the paste, and the old text is not put back.
    w.PasteCarriageReturn();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("\r"));
    ASSERT_FALSE(f.w2View.Requests().empty());
    EXPECT_EQ(f.w2View.Requests().back().kind, Kind::Paste);
}

TEST(W2Window, InformationPageRebuiltOnce) {
    W2Fixture f;
    const std::string home = f.settings.homeSite;
    // The list pairs a nick with an avatar name, and that name gives the second address:
    // "Тестер=av001" leads to av001.htm, whose answer is the markup placed in the page.
    f.http.pages[home + "/varsel/foto/all2.htm"] = "Тестер=av001<BR>"_w;
    f.http.pages[home + "/varsel/foto/av001.htm"] = "<IMG src=\"http://av.example/av001.gif\">";
    const std::string location = f.settings.cities.BaseUrl("suncity") + "inf.pl?login=x";
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));

    f.CompleteAndWait(location, Fixture("info_tester.html"));
    EXPECT_EQ(f.w2->ViewedNick(), "Тестер"_w);
    EXPECT_EQ(Clipboard(), "private [Тестер] "_w);
    EXPECT_FALSE(f.w2->AvatarListPending());
    const auto written = Written(f.w2View);
    ASSERT_EQ(written.size(), 1u);
    const std::string& page = written[0];
    EXPECT_EQ(page, f.w2->PageBuffer());
    EXPECT_NE(
        page.find(
            "<HR size=\"1\">Одет на сумму: 297<br>Сила удара: 3-3<br>Заточка: +3<br>Броня: 3/3/3"_w),
        std::string::npos)
        << cp1251::ToUtf8(page);
    // The page is shown under suncity and its forum link resolves there, while the image below is
    // expected under capitalcity. Links and images thus do not share one base address.
    EXPECT_NE(page.find("href=\"http://127.0.0.1:1/suncity/forum/\""), std::string::npos);
    EXPECT_NE(page.find("src=\"http://127.0.0.1:1/capitalcity/i/ring5.gif\""), std::string::npos);
    EXPECT_NE(page.find("<TD vAlign=top><IMG src=\"http://av.example/av001.gif\"></TD>"),
              std::string::npos);
    EXPECT_EQ(f.http.requested, (std::vector<std::string>{home + "/varsel/foto/all2.htm",
                                                          home + "/varsel/foto/av001.htm"}));

    // An engine that reports the written document: it is not rebuilt again.
    f.w2View.CompleteDocument(page);
    // Writing a document can itself end in a completion signal. If the rebuilt page were not
    // recognised, each write would cause the next one without end.
    EXPECT_EQ(Written(f.w2View).size(), 1u);

    // A second page: no second request for the avatar list.
    f.CompleteAndWait(location, Fixture("info_plain.html"));
    EXPECT_EQ(Written(f.w2View).size(), 2u);
    EXPECT_EQ(Clipboard(), "private [Новичок] "_w);
    // Still the two requests of the first page: the list is kept from then, and this nick is not
    // in it, so there is no avatar page to ask for either.
    EXPECT_EQ(f.http.requested.size(), 2u);
}

TEST(W2Window, AvatarListFailsOnceForTheRun) {
    W2Fixture f;
    f.http.failing.insert(f.settings.homeSite + "/varsel/foto/all2.htm");
    const std::string location = f.Capital() + "inf.pl?login=x";
    f.CompleteAndWait(location, Fixture("info_tester.html"));
    f.CompleteAndWait(location, Fixture("info_plain.html"));
    // The failure is remembered for the run: the second page neither asks again nor logs a second
    // line, and both pages are still rebuilt, just without an avatar.
    EXPECT_EQ(f.http.requested.size(), 1u);
    ASSERT_EQ(f.errorLog->Lines().size(), 1u);
    EXPECT_NE(f.errorLog->Lines()[0].find("Varsel-Avatar - не доступно!!!"_w), std::string::npos);
    EXPECT_EQ(Written(f.w2View).size(), 2u);
    EXPECT_TRUE(f.w2->AvatarList().empty());
}

TEST(W2Window, AvatarPageThatCannotBeFetched) {
    W2Fixture f;
    // The list names av009, for which the fake has no page, so the list succeeds and the second
    // fetch fails. The information page is still written, and the failure costs one log line.
    f.http.pages[f.settings.homeSite + "/varsel/foto/all2.htm"] = "Тестер=av009"_w;
    f.CompleteAndWait(f.Capital() + "inf.pl?login=x", Fixture("info_tester.html"));
    const auto written = Written(f.w2View);
    ASSERT_EQ(written.size(), 1u);  // rebuilt without the avatar
    EXPECT_NE(written[0].find("<!--шлем-->"_w), std::string::npos);
    EXPECT_EQ(written[0].find("<TD vAlign=top width=62><TABLE"), std::string::npos);
    EXPECT_EQ(f.errorLog->Lines().size(), 1u);
}

TEST(W2Window, FetchesNeverHoldTheWindowAndAnswersForAPageGoneAreDropped) {
    W2Fixture f;
    const std::string home = f.settings.homeSite;
    const std::string list = home + "/varsel/foto/all2.htm";
    const std::string avatar = home + "/varsel/foto/av001.htm";
    f.http.pages[list] = "Тестер=av001<BR>"_w;
    f.http.pages[avatar] = "<IMG src=\"http://av.example/av001.gif\">";
    // Answers are held until Release() is called for their address, which lets the test place
    // other pages between a request and its answer. Complete() is used here because
    // CompleteAndWait() would wait for an answer that does not come by itself.
    f.http.holdAsync = true;
    const std::string location = f.Capital() + "inf.pl?login=x";

    // The list is on its way: nothing is written yet, and a second page waits with the first.
    f.Complete(location, Fixture("info_plain.html"));
    EXPECT_TRUE(Written(f.w2View).empty());
    f.Complete(location, Fixture("info_tester.html"));
    // Two pages were completed but one list request went out: the second page takes the first
    // one's place in the wait and starts no fetch of its own. When the list arrives, the nick and
    // the clipboard are those of the second page.
    EXPECT_EQ(f.http.requested, std::vector<std::string>{list});
    ASSERT_TRUE(f.http.Release(list));
    EXPECT_TRUE(Written(f.w2View).empty());  // the avatar comes next
    EXPECT_EQ(f.w2->ViewedNick(), "Тестер"_w);
    EXPECT_EQ(Clipboard(), "private [Тестер] "_w);
    ASSERT_TRUE(f.http.Release(avatar));
    const auto written = Written(f.w2View);
    ASSERT_EQ(written.size(), 1u);  // only the latest page
    EXPECT_NE(written[0].find("<TD vAlign=top><IMG src=\"http://av.example/av001.gif\"></TD>"),
              std::string::npos);

    // Another document comes before the avatar: the old page is not written over it.
    f.Complete(location, Fixture("info_tester.html"));
    // The list is already held, so the page before asked for its avatar at once. This page arrives
    // in between, and the late answer has to be matched against the page now shown; the count of
    // writes stays at 1 and the fetch still counts as finished.
    f.Complete("http://x/forum", Fixture("not_info.html"));
    ASSERT_TRUE(f.http.Release(avatar));
    EXPECT_EQ(Written(f.w2View).size(), 1u);
    EXPECT_FALSE(f.w2->InfoPageFetching());
}

TEST(W2Window, OtherPagesAreLeftAlone) {
    W2Fixture f;
    QGuiApplication::clipboard()->setText(QStringLiteral("keep"));
    f.Complete("http://x/forum", Fixture("not_info.html"));
    EXPECT_TRUE(Written(f.w2View).empty());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("keep"));
    EXPECT_TRUE(f.http.requested.empty());
    // The list is fetched for the first information page and not at start or for other pages, so
    // it is still to come after this one.
    EXPECT_TRUE(f.w2->AvatarListPending());
    EXPECT_NE(f.w2->PageBuffer().find("<TITLE>"), std::string::npos);  // the page text was read
}

TEST(W2Window, ContactMenuFilledOnShow) {
    W2Fixture f;
    // Entry 17 holds slot 3, as a slot's entry is its number plus 14. Writing the store does not
    // touch the menu; the item appears when W2 is shown, since ShowWindow() loads the contacts
    // anew.
    f.config.Write(17, "Третий"_gt);
    EXPECT_FALSE(f.contacts->On(3)->isVisible());
    f.w2->ShowWindow();
    EXPECT_TRUE(f.contacts->On(3)->isVisible());
    EXPECT_EQ(f.contacts->On(3)->text(), QStringLiteral("Третий"));
}

// ---------------------------------------------------------------------------------------------
// Contacts

TEST(Contacts, EditorOpensAtTheFirstEmptySlotAndSaves) {
    W2Fixture f;
    // Slots 1 to 30 live in entries 15 to 44. Filling the first four makes slot 5 the first empty
    // one, which is where the editor has to open.
    for (int k = 1; k <= 4; ++k)
        f.config.Write(std::size_t(k + 14), cp1251::Text::FromBytes("name" + std::to_string(k)));
    f.contacts->LoadContactsMenu();
    f.w2->show();
    f.contacts->EditListItem()->trigger();
    EXPECT_FALSE(f.w2->isVisible());  // the command hides W2
    // isHidden() asks about the widget itself; isVisible() would also depend on its parents being
    // shown.
    EXPECT_FALSE(f.contacts->ContactsEditor()->isHidden());
    EXPECT_EQ(f.contacts->SlotField()->text(), QStringLiteral("5"));
    EXPECT_EQ(f.contacts->ContactEdit()->text(), QString());

    f.contacts->ContactEdit()->setText(QStringLiteral("Пятый & Co"));
    QTest::keyClick(f.contacts->ContactEdit(), Qt::Key_Return);
    EXPECT_EQ(f.config.Read(19).bytes(), "Пятый & Co"_w);
    EXPECT_TRUE(std::filesystem::exists(f.Dir() / "config.ex"));
    EXPECT_TRUE(f.contacts->On(5)->isVisible());
    // The ampersand is doubled for the menu alone, because Qt takes a single one as the mark of a
    // shortcut letter. The stored name and ContactName() keep it single, so a name must not be
    // read back from the caption.
    EXPECT_EQ(f.contacts->On(5)->text(), QStringLiteral("Пятый && Co"));
    EXPECT_EQ(f.contacts->ContactName(5), "Пятый & Co"_w);
    // After a save the field stands at the first empty slot: 6 now that 1 to 5 are filled, and 2
    // further down, once that name has been cleared.
    EXPECT_EQ(f.contacts->SlotField()->text(), QStringLiteral("6"));
    EXPECT_FALSE(f.contacts->ContactsEditor()->isHidden());

    // Saving an empty name hides that item; the others keep their places.
    f.contacts->SlotField()->SetText(QStringLiteral("2"));
    EXPECT_EQ(f.contacts->ContactEdit()->text(), QStringLiteral("name2"));
    f.contacts->ContactEdit()->clear();
    f.contacts->ContactsEditor()->findChild<QPushButton*>(QStringLiteral("XPButton3"))->click();
    EXPECT_FALSE(f.contacts->On(2)->isVisible());
    EXPECT_TRUE(f.contacts->On(3)->isVisible());
    EXPECT_EQ(f.contacts->ContactName(3), "name3");
    EXPECT_EQ(f.contacts->SlotField()->text(), QStringLiteral("2"));

    f.contacts->ContactsEditor()->findChild<QPushButton*>(QStringLiteral("XPButton4"))->click();
    EXPECT_TRUE(f.contacts->ContactsEditor()->isHidden());
}

TEST(Contacts, AllSlotsFilledKeepsTheSlotNumber) {
    W2Fixture f;
    for (int k = 1; k <= 30; ++k)
        f.config.Write(std::size_t(k + 14), cp1251::Text::FromBytes("n" + std::to_string(k)));
    f.contacts->LoadContactsMenu();
    // With all thirty filled there is no empty slot to jump to. The number is set to 12 beforehand
    // so that keeping it can be told from falling back to the first or last slot.
    f.contacts->SlotField()->SetText(QStringLiteral("12"));
    f.contacts->OpenContactsEditor();
    EXPECT_EQ(f.contacts->SlotField()->text(), QStringLiteral("12"));
    EXPECT_EQ(f.contacts->ContactEdit()->text(), QStringLiteral("n12"));
}

TEST(Contacts, SlotNumberTyping) {
    W2Fixture f;
    f.config.Write(44, "Тридцатый"_gt);
    f.config.Write(15, "Первый"_gt);
    f.contacts->LoadContactsMenu();
    f.contacts->ContactsEditor()->show();
    SlotSpinBox* sp1 = f.contacts->SlotField();
    sp1->setFocus();
    sp1->selectAll();
    // Input is brought into 1 to 30 while it is typed: 45 becomes 30, letters count as slot 1, and
    // 0 becomes 1. Each change loads that slot's name at once, so the name field always belongs to
    // the number beside it; slot 7 has no name and empties it.
    QTest::keyClicks(sp1, "45");
    EXPECT_EQ(sp1->text(), QStringLiteral("30"));
    EXPECT_EQ(f.contacts->ContactEdit()->text(), QStringLiteral("Тридцатый"));
    sp1->selectAll();
    QTest::keyClicks(sp1, "abc");
    EXPECT_EQ(sp1->Slot(), 1);
    EXPECT_EQ(f.contacts->ContactEdit()->text(), QStringLiteral("Первый"));
    sp1->selectAll();
    QTest::keyClicks(sp1, "0");
    EXPECT_EQ(sp1->text(), QStringLiteral("1"));
    sp1->selectAll();
    QTest::keyClicks(sp1, "7");
    EXPECT_EQ(sp1->text(), QStringLiteral("7"));
    EXPECT_EQ(f.contacts->ContactEdit()->text(), QString());
    // A text that is no number saves into slot 1.
    sp1->SetText(QStringLiteral("x"));
    f.contacts->ContactEdit()->setText(QStringLiteral("Новый"));
    f.contacts->SaveContact();
    EXPECT_EQ(f.config.Read(15).bytes(), "Новый"_w);
}

TEST(Contacts, AFailedStoreLeavesTheMenu) {
    W2Fixture f;
    std::filesystem::create_directory(f.Dir() / "config.ex");  // config.ex cannot be replaced
    f.contacts->OpenContactsEditor();
    f.contacts->ContactEdit()->setText(QStringLiteral("Имя"));
    // The slot's item is still hidden afterwards: the menu follows what was stored, so a name that
    // did not reach the file does not appear as a contact.
    f.contacts->SaveContact();
    ASSERT_FALSE(f.dialogs.shown.empty());
    EXPECT_EQ(f.dialogs.shown.back().kind, RecordingDialogs::Shown::Error);
    EXPECT_FALSE(f.contacts->On(1)->isVisible());
}

TEST(Contacts, ChoosingAContactOpensItsPage) {
    W2Fixture f;
    f.config.Write(17, "Вася & Ко"_gt);
    f.contacts->LoadContactsMenu();
    f.ShowCity("suncity");  // the capital is used wherever the player is
    // Index 3 is slot 3. The menu shows the ampersand doubled, but the clipboard and the address
    // use the real name, with the space as %20 and the ampersand as %26; left bare, it would end
    // the login parameter early.
    f.contactsMenu.actions()[3]->trigger();
    EXPECT_EQ(Clipboard(), "private [Вася & Ко] "_w);
    EXPECT_EQ(Navigations(f.w2View),
              std::vector<std::string>{f.Capital() + "inf.pl?login=%C2%E0%F1%FF%20%26%20%CA%EE"});
    EXPECT_TRUE(f.w2->isVisible());
}

TEST(Contacts, FindCharacter) {
    W2Fixture f;
    f.contacts->FindCharacterItem()->trigger();
    EXPECT_EQ(f.showMainCalls, 1);
    EXPECT_FALSE(f.contacts->CharacterSearch()->isHidden());
    f.contacts->CharacterEdit()->setText(QStringLiteral("Ищу Кого?"));
    // Return closes the panel, puts the private prefix on the clipboard and opens the page under
    // the capital. The question mark in the name becomes %3F, and the other letters are encoded
    // byte by byte in Windows-1251.
    QTest::keyClick(f.contacts->CharacterEdit(), Qt::Key_Return);
    EXPECT_TRUE(f.contacts->CharacterSearch()->isHidden());
    EXPECT_EQ(Clipboard(), "private [Ищу Кого?] "_w);
    EXPECT_EQ(Navigations(f.w2View),
              std::vector<std::string>{f.Capital() + "inf.pl?login=%C8%F9%F3%20%CA%EE%E3%EE%3F"});
    EXPECT_EQ(f.showW2Calls, 1);
    EXPECT_EQ(f.contacts->CharacterEdit()->text(), QStringLiteral("Ищу Кого?"));  // kept

    f.contacts->FindCharacterItem()->trigger();
    f.contacts->CharacterSearch()->findChild<QPushButton*>(QStringLiteral("XPButton47"))->click();
    EXPECT_TRUE(f.contacts->CharacterSearch()->isHidden());
    EXPECT_EQ(f.contacts->CharacterSearch()->size(), QSize(249, 65));
    EXPECT_EQ(f.contacts->ContactsEditor()->size(), QSize(273, 74));
}

TEST(InfoLinks, EveryLinkOpensInW2) {
    W2Fixture f;
    const std::string cap = f.Capital();
    // City addresses end in a slash and the other sites' do not, which is why some paths here
    // start with one and others do not. Taking them from the settings keeps the test independent
    // of the sites' real places.
    struct Case {
        const char* action;
        std::string address;
    } cases[] = {
        {"ForumCapital", cap + "forum/"},
        {"ForumAngel", f.settings.cities.BaseUrl("angelscity") + "forum/"},
        {"ForumSun", f.settings.cities.BaseUrl("suncity") + "forum/"},
        {"ForumDem", f.settings.cities.BaseUrl("demonscity") + "forum/"},
        {"ForumDevil", f.settings.cities.BaseUrl("devilscity") + "forum/"},
        {"ForumVarsel", f.settings.forumBoard + "/forumdisplay.php?&forumid=7"},
        {"gazFCN", f.settings.homeSite + "/bk/news/"},
        {"ClanSite", f.settings.clanSite + "/"},
        {"magCaptl", f.settings.shopSite + "/brm/shops.php"},
        {"Infokomki", f.settings.shopSite + "/brm/commission.php"},
        {"Sravnilka", f.settings.shopSite + "/brm/sravnilka.php"},
        {"encl", f.settings.homeSite + "/bk/enc/"},
        {"rasch", f.settings.expTableSite + "/table/"},
    };
    for (const auto& c : cases) {
        f.w2View.ClearRequests();
        QAction* a = f.links->Action(c.action);
        ASSERT_TRUE(a) << c.action;
        a->trigger();
        // Comparing the whole list, and not just its last entry, also catches a command that
        // navigates twice.
        EXPECT_EQ(Navigations(f.w2View), std::vector<std::string>{c.address}) << c.action;
    }
    EXPECT_EQ(f.links->Action("ClanSite")->text(), ToQString(f.settings.clanName));
    EXPECT_EQ(Names(f.links->Submenu("N30")),
              (QStringList{"Capital1", "Angels1", "Sun1", "Demons1", "Devils1", "ForumVarsel1"}));
    EXPECT_EQ(f.links->Submenu("N30")->title(), QStringLiteral("Форумы"));
    EXPECT_EQ(f.links->Submenu("Ufptns1")->title(), QStringLiteral("Газеты"));
    EXPECT_EQ(f.links->Submenu("N70")->title(), QStringLiteral("Кланы"));
}
