/*
 * Drives the panel through its real widgets, found by object name, and checks what it shows,
 * stores and announces. The fixture gives the panel a shell context whose message boxes go to a
 * recorder, which also supplies the alarm's outputs, so an alarm leaves one ordered list of
 * events. Runs move forward by direct calls to StepHp and TickHpClock, or by the panel's own
 * timers at a shortened time scale. The recorded sound can be held back until the test releases
 * it, which lets a test look at the panel in the middle of an alarm.
 */
#include "monitors/HpTimerPanel.h"

#include "app/ConfigStore.h"
#include "app/StartupSnapshot.h"
#include "common/Cp1251.h"
#include "common/QtText.h"
#include "support/ShellFixture.h"
#include "support/Wait.h"

#include <gtest/gtest.h>
#include <QAccessible>
#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <condition_variable>
#include <mutex>

namespace {

// Every output of an alarm in the order it happened; the sound runs on its worker and waits
// until the test lets it end.
struct AlarmRecorder : Dialogs {
    // Guards events and releaseSound, which the sound's worker and the test's thread both use.
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::string> events;
    // True by default, so a sound ends at once unless a test sets this to false before the alarm.
    bool releaseSound = true;
    bool inTray = false;
    bool active = true;

    void Add(std::string e) {
        std::lock_guard lock(mutex);
        events.push_back(std::move(e));
    }
    // Returns a copy, so the caller can compare it while the worker goes on adding events.
    std::vector<std::string> Events() {
        std::lock_guard lock(mutex);
        return events;
    }
    void Release() {
        {
            std::lock_guard lock(mutex);
            // The flag changes under the mutex so that the worker cannot miss the wake-up between
            // testing the flag and going to sleep.
            releaseSound = true;
        }
        cv.notify_all();
    }
    void Message(const cp1251::Text& text) override {
        Add("message " + cp1251::ToUtf8(text.bytes()));
    }
    void Warning(const cp1251::Text& text) override {
        Add("warning " + cp1251::ToUtf8(text.bytes()));
    }
    void Error(const cp1251::Text& text) override { Add("error " + cp1251::ToUtf8(text.bytes())); }

    HpAlarmOutputs Outputs() {
        HpAlarmOutputs o;
        o.playSound = [this](const std::string& name) {
            // Add takes and gives back the mutex itself, so it has to come before the lock below;
            // the mutex is not recursive.
            Add("sound " + name);
            std::unique_lock lock(mutex);
            // Waiting gives the mutex up, so the test can read the events while the sound is still
            // playing. The predicate also covers a release that came before the wait.
            cv.wait(lock, [this] { return releaseSound; });
            // Appended directly because the lock is held again after the wait; Add would lock the
            // same mutex a second time.
            events.push_back("sound finished");
        };
        o.mainWindowShowing = [this] { return !inTray; };
        o.showMainWindow = [this] {
            inTray = false;
            // The flag is cleared before the event is added, so whoever sees the event finds the
            // window already out of the tray.
            Add("window restored");
        };
        o.mainWindowActive = [this] { return active; };
        o.notify = [this](const std::string& text) { Add("notify " + cp1251::ToUtf8(text)); };
        return o;
    }
};

// WCAG 2 contrast ratio of two colours, 1 to 21.
double Contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        // Undoes the sRGB gamma: a straight line for very dark values, a power curve above them.
        // The weights below apply to linear light, not to the stored channel values.
        const auto channel = [](int v) {
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

class HpTimerPanelTest : public ::testing::Test {
protected:
    HpTimerPanelTest() {
        // The fixture's services with the recorder's message boxes.
        const ShellContext& c = *f.ctx;
        // The same services as the fixture's own context, except for the dialogs, which are the
        // recorder. Services are shared, so what the panel writes can be read back through
        // f.config.
        ctx.reset(new ShellContext{c.config,
                                   c.errorLog,
                                   recorder,
                                   c.settings,
                                   c.http,
                                   c.nav,
                                   c.settingsModel,
                                   c.programDir,
                                   {}});
        // Given the host as its parent and not deleted here.
        panel = new HpTimerPanel(&f.host, *ctx, recorder.Outputs());
    }
    template <class T>
    T* Child(const char* name) {
        // The search goes through all levels, so controls inside the group boxes are found too.
        // EXPECT is used because ASSERT cannot stand in a function that returns a value; the name
        // is reported before the caller uses the pointer.
        T* w = panel->findChild<T*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString Text(const char* label) { return Child<QLabel>(label)->text(); }
    // The countdown is spread over three labels; joined in this order they read like 30:59.
    QString Countdown() { return Text("XPLabel25") + Text("XPLabel27") + Text("XPLabel28"); }
    void Click(const char* button) {
        QTest::mouseClick(Child<QPushButton>(button), Qt::LeftButton);
    }

    ShellFixture f;
    AlarmRecorder recorder;
    std::unique_ptr<ShellContext> ctx;
    HpTimerPanel* panel;
};

}  // namespace

TEST_F(HpTimerPanelTest, ControlsCaptionsAndDesignState) {
    EXPECT_EQ(panel->objectName(), "XPPanel38");
    EXPECT_EQ(panel->size(), QSize(196, 153));
    EXPECT_TRUE(panel->isHidden());
    EXPECT_EQ(Child<QGroupBox>("XPGroupBox20")->title(), "Таймер HP");
    EXPECT_EQ(Child<QGroupBox>("XPGroupBox21")->title(), "Бидильник:");
    auto* gau = Child<HpGauge>("Gau");
    auto* image = Child<QWidget>("Image1");
    EXPECT_EQ(gau->width(), 137);
    // The image lies exactly over the gauge and takes the mouse, so an x on it is also an x on the
    // gauge. The width of 137 is the one the pointer percentage is computed from.
    EXPECT_EQ(image->geometry(), gau->geometry());
    // Both labels read 999 until a value is set, although the maximum's spin box already holds
    // 101.
    EXPECT_EQ(Text("XPLabel23"), "999");
    EXPECT_EQ(Text("XPLabel26"), "999");
    EXPECT_EQ(Countdown(), "30:59");
    EXPECT_EQ(Child<QPushButton>("XPButton54")->text(), "Start");
    EXPECT_EQ(Child<QPushButton>("XPButton55")->text(), "X");
    EXPECT_EQ(Child<QRadioButton>("RB33")->text(), "33%");
    EXPECT_EQ(Child<QRadioButton>("RB100")->text(), "100%");
    EXPECT_EQ(Child<QRadioButton>("RBHP")->text(), "HP");
    for (const char* rb : {"RB33", "RB100", "RBHP"}) {
        EXPECT_FALSE(Child<QRadioButton>(rb)->isChecked());
        // Qt makes radio buttons exclusive among those with the same parent, so the three modes
        // have to share one.
        EXPECT_EQ(Child<QRadioButton>(rb)->parentWidget()->objectName(), "XPPanel39");
    }
    EXPECT_FALSE(Child<QLineEdit>("XPEdit1")->isEnabled());
    EXPECT_EQ(Child<QCheckBox>("SoundMess")->text(), "Звук");
    EXPECT_EQ(Child<QCheckBox>("Syste")->text(), "Сообщение");
    EXPECT_TRUE(Child<QSpinBox>("Spin1")->isHidden());
    EXPECT_EQ(Child<QSpinBox>("Spin2")->value(), 101);
    EXPECT_EQ(panel->HpClockTimer()->interval(), 1000);
    EXPECT_FALSE(panel->HpStepTimer()->isActive());

    // Every control with a caption reports it as its accessible name.
    const std::pair<const char*, const char*> captions[] = {{"XPGroupBox20", "Таймер HP"},
                                                            {"XPGroupBox21", "Бидильник:"},
                                                            {"XPButton54", "Start"},
                                                            {"XPButton55", "X"},
                                                            {"RB33", "33%"},
                                                            {"RB100", "100%"},
                                                            {"RBHP", "HP"},
                                                            {"SoundMess", "Звук"},
                                                            {"Syste", "Сообщение"},
                                                            {"XPLabel23", "999"},
                                                            {"XPLabel26", "999"},
                                                            {"XPLabel25", "30"}};
    for (const auto& [name, caption] : captions) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(Child<QWidget>(name));
        ASSERT_NE(a, nullptr) << name;
        EXPECT_EQ(a->text(QAccessible::Name), QString::fromUtf8(caption)) << name;
    }
    // The gauge has no caption, so its accessible name is the percentage.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(gau)->text(QAccessible::Name), "0%");
}

TEST_F(HpTimerPanelTest, SpinBoxesLabelsAndGauge) {
    // isVisible is true only when the ancestors are shown too, so the host has to be shown as well
    // as the panel.
    f.host.show();
    panel->show();
    auto* startHpField = Child<QSpinBox>("Spin1");
    auto* maxHpField = Child<QSpinBox>("Spin2");
    QTest::mouseClick(Child<QLabel>("XPLabel23"), Qt::LeftButton);
    EXPECT_TRUE(startHpField->isVisible());
    startHpField->setValue(50);
    EXPECT_EQ(Text("XPLabel23"), "50");
    // Setting the start HP alone also replaces the maximum's 999 with the value in use.
    EXPECT_EQ(Text("XPLabel26"), "101");
    EXPECT_EQ(Countdown(), "15:06");
    auto* gau = Child<HpGauge>("Gau");
    EXPECT_EQ(gau->Progress(), 50);
    EXPECT_EQ(gau->FillColour(), QColor(255, 255, 0));
    QTest::keyClick(startHpField, Qt::Key_Return);
    EXPECT_TRUE(startHpField->isHidden());

    QTest::mouseClick(Child<QLabel>("XPLabel26"), Qt::LeftButton);
    EXPECT_TRUE(maxHpField->isVisible());
    maxHpField->setValue(40);  // below the start HP: the start HP follows
    EXPECT_EQ(startHpField->value(), 40);
    EXPECT_EQ(Text("XPLabel23"), "40");
    EXPECT_EQ(Countdown(), "0:00");
    // 40 of 40 is 100 percent, so the gauge turns green.
    EXPECT_EQ(gau->FillColour(), QColor(0, 0x5E, 0));
    maxHpField->setValue(0);
    EXPECT_EQ(maxHpField->value(), 1);
    QTest::keyClick(maxHpField, Qt::Key_Enter);
    EXPECT_TRUE(maxHpField->isHidden());
    // The maximum comes back first; the lower one of 1 had left no room for other start values.
    maxHpField->setValue(101);
    startHpField->setValue(0);
    EXPECT_EQ(gau->FillColour(), QColor(255, 0, 0));
    EXPECT_EQ(Countdown(), "30:00");
}

TEST_F(HpTimerPanelTest, DraggingOverTheGauge) {
    f.host.show();
    panel->show();
    auto* image = Child<QWidget>("Image1");
    QTest::mousePress(image, Qt::LeftButton, {}, QPoint(10, 8));
    QTest::mouseMove(image, QPoint(68, 8));
    EXPECT_EQ(Text("XPLabel23"), "50");
    EXPECT_EQ(Child<QSpinBox>("Spin1")->value(), 50);
    EXPECT_EQ(Child<HpGauge>("Gau")->Progress(), 50);
    // x = 200 is past the gauge's right end and counts as 100 percent, the full 101 HP.
    QTest::mouseMove(image, QPoint(200, 8));
    EXPECT_EQ(Text("XPLabel23"), "101");
    QTest::mouseRelease(image, Qt::LeftButton, {}, QPoint(200, 8));
    QTest::mouseMove(image, QPoint(20, 8));  // no button held: nothing changes
    EXPECT_EQ(Text("XPLabel23"), "101");
}

// The press stays with the gauge: the drag sets the HP from where the pointer is and the panel
// does not move; a press on the panel's body still drags the panel and sets nothing.
TEST_F(HpTimerPanelTest, ADragOnTheGaugeLeavesThePanelAndTheBodyStillMovesIt) {
    // Leaves room for the panel at (100, 100) and for the two later moves, which end at (160,
    // 140).
    f.host.resize(800, 600);
    f.host.show();
    panel->show();
    panel->move(100, 100);
    auto* image = Child<QWidget>("Image1");
    QTest::mousePress(image, Qt::LeftButton, {}, QPoint(10, 8));
    // Several moves, because a panel that followed the pointer would shift the image under it and
    // the later points would give other percentages.
    for (const int x : {20, 40, 68})
        QTest::mouseMove(image, QPoint(x, 8));
    EXPECT_EQ(panel->pos(), QPoint(100, 100));
    EXPECT_EQ(Child<HpGauge>("Gau")->Progress(), 50);
    EXPECT_EQ(Text("XPLabel23"), "50");
    QTest::mouseMove(image, QPoint(120, 30));  // below the gauge, the button still held
    QTest::mouseRelease(image, Qt::LeftButton, {}, QPoint(120, 30));
    EXPECT_EQ(panel->pos(), QPoint(100, 100));
    EXPECT_EQ(Text("XPLabel23"), "89");  // 88 % of 101 = 88.88

    // The group box's empty part and the panel's own rim are its body.
    const std::pair<QWidget*, QPoint> bodies[] = {{Child<QGroupBox>("XPGroupBox20"), {150, 45}},
                                                  {panel, {194, 151}}};
    // Carried from one drag to the next: the second starts where the first ended, so the positions
    // are (130, 120) and then (160, 140).
    QPoint expected(100, 100);
    for (const auto& [body, from] : bodies) {
        QTest::mousePress(body, Qt::LeftButton, {}, from);
        QTest::mouseMove(body, from + QPoint(30, 20));
        QTest::mouseRelease(body, Qt::LeftButton, {}, from + QPoint(30, 20));
        expected += QPoint(30, 20);
        EXPECT_EQ(panel->pos(), expected) << body->objectName().toStdString();
    }
    // Neither drag of the body has touched the HP set on the gauge.
    EXPECT_EQ(Text("XPLabel23"), "89");
}

// A maximum typed digit by digit takes effect when its edit is finished, by Enter or by leaving
// the field: the start HP is limited once, to the maximum typed, not to a digit on the way.
TEST_F(HpTimerPanelTest, ATypedMaximumLimitsTheStartHpOnceWhenItsEditIsFinished) {
    f.host.show();
    panel->show();
    f.host.activateWindow();
    // Keyboard focus needs an active window, and the Tab cases depend on the field really losing
    // its focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.host));
    auto* startHpField = Child<QSpinBox>("Spin1");
    auto* maxHpField = Child<QSpinBox>("Spin2");
    struct Case {
        const char* typed;
        Qt::Key finish;
        int start;
    };
    // Each typed number has a reason: 999 passes through 9 and 10 through 1, either of which would
    // cut the start HP of 10 for good if applied on the way. With 5 the cut is the right result.
    const Case cases[] = {{"999", Qt::Key_Return, 10},
                          {"999", Qt::Key_Tab, 10},
                          {"5", Qt::Key_Return, 5},
                          {"5", Qt::Key_Tab, 5},
                          {"10", Qt::Key_Enter, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.finish == Qt::Key_Tab ? " Tab" : " Enter"));
        // The maximum goes first: after a case that ended at 5, a start HP of 10 would be limited
        // to 5.
        maxHpField->setValue(101);
        startHpField->setValue(10);
        QTest::mouseClick(Child<QLabel>("XPLabel26"), Qt::LeftButton);
        ASSERT_TRUE(maxHpField->isVisible());
        maxHpField->setFocus();
        ASSERT_TRUE(maxHpField->hasFocus());
        // Selects the old 101, so that the typed digits replace it instead of joining it.
        QTest::keyClick(maxHpField, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(maxHpField, c.typed);
        EXPECT_EQ(startHpField->value(), 10) << "nothing limited while typing";
        QTest::keyClick(maxHpField, c.finish);
        EXPECT_FALSE(maxHpField->hasFocus());
        EXPECT_EQ(Text("XPLabel26"), QString::fromLatin1(c.typed));
        EXPECT_EQ(startHpField->value(), c.start);
        EXPECT_EQ(Text("XPLabel23"), QString::number(c.start));
        EXPECT_EQ(Child<HpGauge>("Gau")->Progress(), hp::PercentOfHp(c.start, maxHpField->value()));
        // Enter closes the field, while Tab moves the focus on and leaves the field open.
        EXPECT_EQ(maxHpField->isHidden(), c.finish != Qt::Key_Tab);
        // Closes the field after a Tab, so that the click in the next case has to open it again.
        maxHpField->hide();
    }
}

// The percentage reads on every band: its colour against the fill, and the pixels drawn where
// the text stands (the gauge's middle) against what lies under them.
TEST_F(HpTimerPanelTest, ThePercentageContrastsWithEveryBand) {
    f.host.show();
    panel->show();
    auto* gau = Child<HpGauge>("Gau");
    Child<QSpinBox>("Spin2")->setValue(100);  // HP = percent
    // The values include both sides of each band limit, 32 and 33, 65 and 66, and the two ends.
    for (const int percent : {0, 10, 32, 33, 50, 65, 66, 80, 100}) {
        SCOPED_TRACE(percent);
        Child<QSpinBox>("Spin1")->setValue(percent);
        ASSERT_EQ(gau->Progress(), percent);
        // 4.5 is the WCAG AA minimum for text of normal size.
        EXPECT_GE(Contrast(gau->TextColour(), gau->FillColour()), 4.5);

        const QImage image = gau->grab().toImage();
        // At 50 percent this is 136 * 50 / 100 = 68, which is also the middle. The middle then
        // counts as empty and the text is measured against white; from 66 percent, where the fill
        // ends at 89, it is measured against the fill.
        const int fillEnd = (gau->width() - 1) * percent / 100;  // first empty column
        const int middle = gau->width() / 2;
        const QColor under = middle < fillEnd ? gau->FillColour() : QColor(Qt::white);
        // 1 is the lowest possible ratio. The loop keeps the highest one found, so a single
        // clearly drawn pixel of the text is enough, and a gauge without text would stay near 1.
        double best = 1;
        // Two pixels are left out on each side so that the frame is not taken for text.
        for (int y = 2; y < image.height() - 2; ++y)
            for (int x = 2; x < image.width() - 2; ++x) {
                if (std::abs(x - fillEnd) <= 2 || (x < fillEnd) != (middle < fillEnd))
                    continue;  // the part the middle lies in, away from the fill's edge
                best = std::max(best, Contrast(image.pixelColor(x, y), under));
            }
        EXPECT_GE(best, 4.5) << "no readable text over " << under.name().toStdString();
    }
}

TEST_F(HpTimerPanelTest, StartStopWritesTheLinesAndStoresThem) {
    Child<QSpinBox>("Spin2")->setValue(120);
    Child<QSpinBox>("Spin1")->setValue(30);
    QTest::mouseClick(Child<QRadioButton>("RBHP"), Qt::LeftButton);
    EXPECT_TRUE(Child<QLineEdit>("XPEdit1")->isEnabled());
    Child<QLineEdit>("XPEdit1")->setText("");
    Child<QCheckBox>("SoundMess")->setChecked(false);
    Child<QCheckBox>("Syste")->setChecked(true);
    Click("XPButton54");
    EXPECT_EQ(Child<QPushButton>("XPButton54")->text(), "Stop");
    EXPECT_TRUE(panel->HpStepTimer()->isActive());
    EXPECT_TRUE(panel->HpClockTimer()->isActive());
    // 1800000 ms / 120 HP = 15000 ms a step.
    EXPECT_EQ(panel->HpStepTimer()->interval(), 15000);
    EXPECT_EQ(Child<QLineEdit>("XPEdit1")->text(), "0");
    EXPECT_EQ(f.config.Read(69).bytes(), "30");
    EXPECT_EQ(f.config.Read(70).bytes(), "120");
    EXPECT_EQ(f.config.Read(71).bytes(), "0");
    EXPECT_EQ(f.config.Read(74).bytes(), "no");
    EXPECT_EQ(f.config.Read(75).bytes(), "ok");
    EXPECT_TRUE(std::filesystem::exists(f.Dir() / "config.ex"));

    // A second store reads the folder afresh, which shows that the values reached the disk and not
    // just the store in memory.
    ConfigStore reread;
    ASSERT_EQ(reread.LoadConfig(f.Dir()), ConfigStore::LoadResult::Loaded);
    EXPECT_EQ(reread.Read(70).bytes(), "120");

    Click("XPButton54");
    EXPECT_EQ(Child<QPushButton>("XPButton54")->text(), "Start");
    EXPECT_FALSE(panel->HpStepTimer()->isActive());
    // No mode selected: line 71 stays as it was.
    HpTimerPanel other(&f.host, *ctx, {});
    // Written after the first panel's run, so the "0" from that run cannot be mistaken for an
    // untouched line.
    f.config.Write(71, "keep"_gt);
    QTest::mouseClick(other.findChild<QPushButton*>("XPButton54"), Qt::LeftButton);
    EXPECT_EQ(f.config.Read(71).bytes(), "keep");
    // At full HP Start does not start.
    Child<QSpinBox>("Spin1")->setValue(120);
    Click("XPButton54");
    EXPECT_EQ(Child<QPushButton>("XPButton54")->text(), "Start");
    EXPECT_FALSE(panel->HpClockTimer()->isActive());
}

TEST_F(HpTimerPanelTest, RestoreFromTheConfiguration) {
    f.config.Write(69, "50"_gt);
    f.config.Write(70, "101"_gt);  // the design value: still applied
    f.config.Write(71, "70"_gt);
    f.config.Write(74, "no"_gt);
    f.config.Write(75, "ok"_gt);
    // The panel restores from the snapshot, so the lines have to be written before it is read.
    panel->RestoreHpTimer(StartupSnapshot::Read(f.config));
    EXPECT_EQ(Text("XPLabel23"), "50");
    EXPECT_EQ(Text("XPLabel26"), "101");
    EXPECT_EQ(Countdown(), "15:06");
    EXPECT_TRUE(Child<QRadioButton>("RBHP")->isChecked());
    EXPECT_TRUE(Child<QLineEdit>("XPEdit1")->isEnabled());
    EXPECT_EQ(Child<QLineEdit>("XPEdit1")->text(), "70");
    EXPECT_FALSE(Child<QCheckBox>("SoundMess")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>("Syste")->isChecked());
    EXPECT_EQ(Child<HpGauge>("Gau")->FillColour(), QColor(255, 255, 0));

    HpTimerPanel p2(&f.host, *ctx, {});
    // A percentage selects its own button and does not go into the target field, which stays
    // disabled and shows "0".
    f.config.Write(71, "33%"_gt);
    p2.RestoreHpTimer(StartupSnapshot::Read(f.config));
    EXPECT_TRUE(p2.findChild<QRadioButton*>("RB33")->isChecked());
    EXPECT_FALSE(p2.findChild<QLineEdit*>("XPEdit1")->isEnabled());
    EXPECT_EQ(p2.findChild<QLineEdit*>("XPEdit1")->text(), "0");
}

// The restore goes in the order maximum, start HP, mode, and stops at the first line that is not a
// number. What was applied before that line stays; the rest keeps its initial values.
TEST_F(HpTimerPanelTest, ALineThatIsNotANumberEndsTheRestoreAndNothingBreaksLater) {
    f.config.Write(69, "50"_gt);
    f.config.Write(71, "70"_gt);
    f.config.Write(70, "сто"_gt);
    panel->RestoreHpTimer(StartupSnapshot::Read(f.config));
    // The start HP and the mode come after the maximum: not restored.
    EXPECT_NE(Text("XPLabel23"), "50");
    EXPECT_FALSE(Child<QRadioButton>("RBHP")->isChecked());
    f.config.Write(70, "101"_gt);
    // Now the maximum is good and the start HP is bad, so a new panel gets one step further before
    // it stops.
    f.config.Write(69, "x"_gt);
    HpTimerPanel p2(&f.host, *ctx, {});
    p2.RestoreHpTimer(StartupSnapshot::Read(f.config));
    EXPECT_EQ(p2.findChild<QLabel*>("XPLabel26")->text(), "101");  // before the start HP
    EXPECT_FALSE(p2.findChild<QRadioButton*>("RBHP")->isChecked());
    for (HpTimerPanel* p : {panel, &p2}) {
        auto* start = p->findChild<QPushButton*>("XPButton54");
        QTest::mouseClick(start, Qt::LeftButton);
        EXPECT_EQ(start->text(), "Stop");
        EXPECT_TRUE(p->HpStepTimer()->isActive());
        // Start writes the model's own numbers, so the text that could not be read is replaced by
        // a valid line.
        EXPECT_EQ(f.config.Read(69).bytes(), std::to_string(p->Model().StartHp()));
        EXPECT_EQ(f.config.Read(70).bytes(), std::to_string(p->Model().MaxHp()));
        // Stepped by hand: at this maximum the panel's own timer needs 17822 ms for a step and
        // does not get in between.
        for (int i = 0; i < 5; ++i)
            p->StepHp();
        EXPECT_EQ(p->findChild<QLabel*>("XPLabel23")->text(),
                  QString::number(p->Model().StartHp() + 5));
        QTest::mouseClick(start, Qt::LeftButton);
    }
}

// A whole short run at a test time scale: the alarm stops the timers, its sound plays to the end
// on a worker while the window goes on, then the window comes back from the tray, then the
// message box.
TEST_F(HpTimerPanelTest, AWholeRunEndsInTheAlarmInItsOrder) {
    // Divides the intervals by 1000, so the three steps from 7 to 10 take about 540 ms instead of
    // nine minutes.
    panel->SetTimeScaleForTest(1000);
    Child<QSpinBox>("Spin2")->setValue(10);  // 180000 ms a point, 180 ms here
    Child<QSpinBox>("Spin1")->setValue(7);
    QTest::mouseClick(Child<QRadioButton>("RB100"), Qt::LeftButton);
    Child<QCheckBox>("SoundMess")->setChecked(true);
    Child<QCheckBox>("Syste")->setChecked(true);
    // Set before Start, so the worker holds at the sound and the state in the middle of the alarm
    // can be checked. An inactive window brings the desktop notification, and one in the tray has
    // to be brought back.
    recorder.releaseSound = false;
    recorder.inTray = true;
    recorder.active = false;
    Click("XPButton54");
    ASSERT_TRUE(panel->HpStepTimer()->isActive());

    // The first two events are the notification and the start of the sound; nothing more can
    // follow until the sound is released.
    ASSERT_TRUE(WaitUntil([&] { return recorder.Events().size() >= 2; }, 10000));
    // The sound is playing: the timers are off, the caption reads "Start", and the user
    // interface goes on (a timer of its own keeps ticking).
    EXPECT_FALSE(panel->HpStepTimer()->isActive());
    EXPECT_FALSE(panel->HpClockTimer()->isActive());
    EXPECT_EQ(Child<QPushButton>("XPButton54")->text(), "Start");
    EXPECT_EQ(Text("XPLabel23"), "10");
    // The ticks can only be counted while this thread handles its events, so five of them show
    // that the playing sound does not block it.
    int ticks = 0;
    QTimer ui;
    QObject::connect(&ui, &QTimer::timeout, [&] { ++ticks; });
    ui.start(10);
    ASSERT_TRUE(WaitUntil([&] { return ticks >= 5; }, 5000));
    // The window must not come back before the sound has ended.
    EXPECT_TRUE(recorder.inTray);
    auto events = recorder.Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], "notify Уровень HP = 100%");
    // The sound is one of three, and which one is not fixed, so each of the names is accepted.
    EXPECT_TRUE(events[1] == "sound 0" || events[1] == "sound 1" || events[1] == "sound 2")
        << events[1];

    // Set up before the release, so the signal cannot come before anyone listens for it.
    QSignalSpy done(panel, &HpTimerPanel::AlarmDone);
    recorder.Release();
    ASSERT_TRUE(WaitUntil([&] { return done.size() == 1; }, 5000));
    events = recorder.Events();
    // Exactly five events: nothing was announced twice and nothing came after the message.
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[2], "sound finished");
    EXPECT_EQ(events[3], "window restored");
    EXPECT_EQ(events[4], "message Уровень HP = 100%");

    // Pressing Start again at full HP does nothing; the next run starts from the shown HP.
    Click("XPButton54");
    EXPECT_EQ(Child<QPushButton>("XPButton54")->text(), "Start");
}

TEST_F(HpTimerPanelTest, AnAlarmWithoutSoundWhileTheWindowIsActive) {
    Child<QSpinBox>("Spin2")->setValue(101);
    Child<QSpinBox>("Spin1")->setValue(50);
    QTest::mouseClick(Child<QRadioButton>("RB33"), Qt::LeftButton);
    // Without a sound there is no worker to wait for, so the alarm's events are complete as soon
    // as StepHp returns.
    Child<QCheckBox>("SoundMess")->setChecked(false);
    Child<QCheckBox>("Syste")->setChecked(true);
    Click("XPButton54");
    EXPECT_TRUE(recorder.Events().empty());  // not at Start, inside the band
    panel->StepHp();
    const auto events = recorder.Events();
    // A single event: with the main window active and showing, there is neither a desktop
    // notification nor a window to restore, just the message box.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], "message Уровень HP = 33%");
    EXPECT_FALSE(panel->HpStepTimer()->isActive());
}

TEST_F(HpTimerPanelTest, TheHpTargetFiresOnTheClockTick) {
    Child<QSpinBox>("Spin1")->setValue(69);
    QTest::mouseClick(Child<QRadioButton>("RBHP"), Qt::LeftButton);
    // Typed at the cursor, not set: if the field already holds a 0, the text becomes 070, which
    // still reads as 70.
    QTest::keyClicks(Child<QLineEdit>("XPEdit1"), "70");
    Child<QCheckBox>("Syste")->setChecked(true);
    Click("XPButton54");
    // The step brings the HP to 70 but raises nothing; the target is compared on the next clock
    // tick.
    panel->StepHp();
    EXPECT_TRUE(recorder.Events().empty());
    panel->TickHpClock();
    const auto events = recorder.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], "message Уровень HP = 70 HP");
    // 30 * 32 / 101 is 9.505 minutes, so Start shows 9:30. The step leaves the countdown alone and
    // the tick takes one second off, even though it also raises the alarm.
    EXPECT_EQ(Countdown(), "9:29");  // 9:30 from Start, one second down
}
