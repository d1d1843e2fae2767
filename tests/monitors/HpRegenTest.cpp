/*
 * Checks the regeneration arithmetic against tables of exact values, then the timer model built on
 * it. The model has no clock of its own: a test moves it by calling StepTick, which adds one HP,
 * and ClockTick, which takes a second off the countdown, so whole runs need no waiting. Timer
 * prepares a model and RunUntilStopped feeds it both ticks in time order. An alarm comes back as
 * the result of the tick that raised it, and it also ends the run.
 */
#include "monitors/HpRegen.h"

#include "common/Cp1251.h"

#include <gtest/gtest.h>

using hp::AlarmMode;
using hp::Band;
using hp::Clock;
using hp::HpTimer;

TEST(HpArithmetic, RoundingGoesHalfToEven) {
    struct Case {
        long long num, den, rounded;
    } cases[] = {
        {101, 2, 50},  {103, 2, 52},   {28125, 2, 14062}, {9375, 2, 4688}, {5, 2, 2},
        {7, 2, 4},     {1, 3, 0},      {2, 3, 1},         {-1, 2, 0},      {-3, 2, -2},
        {-68, 137, 0}, {-69, 137, -1}, {0, 7, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hp::RoundHalfEven(c.num, c.den), c.rounded) << c.num << "/" << c.den;
}

// A full regeneration takes 1800000 ms whatever the maximum, so one HP takes 1800000 / maxHp,
// rounded half to even. 101 gives 17821.78, so 17822; 128 gives 14062.5, so 14062; 384 gives
// 4687.5, so 4688.
TEST(HpArithmetic, StepIntervals) {
    struct Case {
        int maxHp, ms;
    } cases[] = {{1, 1800000}, {100, 18000}, {101, 17822}, {999, 1802},
                 {128, 14062}, {384, 4688},  {640, 2812}};
    for (const auto& c : cases)
        EXPECT_EQ(hp::StepIntervalMs(c.maxHp), c.ms) << c.maxHp;
}

// T = 30 * (maxHp - shown) / maxHp minutes. The seconds are the first decimal of T, cut and not
// rounded, times 6: 50 of 101 gives 15.148, so 1 * 6 = 6 seconds. They are therefore multiples of
// 6 and can fall short of the real time. HP at or above the maximum gives 0:00.
TEST(HpArithmetic, CountdownTakesTheFirstDecimalOfTheMinutes) {
    struct Case {
        int shown, maxHp;
        Clock clock;
        const char* seconds;
    } cases[] = {
        {50, 101, {15, 6}, "06"},                             // T = 15.148…
        {0, 101, {30, 0}, "00"},  {100, 101, {0, 12}, "12"},  // T = 0.297…
        {50, 100, {15, 0}, "00"}, {1, 3, {20, 0}, "00"},
        {0, 1, {30, 0}, "00"},    {998, 999, {0, 0}, "00"},  // T = 0.03…: first decimal 0
        {1, 7, {25, 42}, "42"},                              // T = 25.714…
        {101, 101, {0, 0}, "00"}, {120, 101, {0, 0}, "00"},
    };
    for (const auto& c : cases) {
        const Clock got = hp::TimeToFull(c.shown, c.maxHp);
        EXPECT_EQ(got, c.clock) << c.shown << " of " << c.maxHp;
        EXPECT_EQ(hp::SecondsText(got.seconds), c.seconds) << c.shown << " of " << c.maxHp;
    }
}

TEST(HpArithmetic, CountdownTicksDownAndStopsAtZero) {
    EXPECT_EQ(hp::TickDown({15, 6}), (Clock{15, 5}));
    EXPECT_EQ(hp::TickDown({15, 0}), (Clock{14, 59}));
    EXPECT_EQ(hp::TickDown({0, 1}), (Clock{0, 0}));
    EXPECT_EQ(hp::TickDown({0, 0}), (Clock{0, 0}));
    Clock c{0, 12};
    for (int i = 0; i < 30; ++i)
        c = hp::TickDown(c);
    EXPECT_EQ(c, (Clock{0, 0}));
}

// The percentage is rounded first and the band is chosen from the rounded value: 995 of 999 is
// 99.6, so 100, but 994 of 999 is 99.499, so 99. Red ends at 32, yellow runs from 33 to 65 and
// green starts at 66. HP outside 0 to maxHp is limited to 0 or 100 percent.
TEST(HpArithmetic, GaugePercentsAndBands) {
    struct Case {
        int hp, maxHp, percent;
        Band band;
    } cases[] = {
        {50, 101, 50, Band::Yellow},  {0, 101, 0, Band::Red},      {100, 101, 99, Band::Green},
        {995, 999, 100, Band::Green}, {994, 999, 99, Band::Green}, {32, 100, 32, Band::Red},
        {33, 100, 33, Band::Yellow},  {65, 100, 65, Band::Yellow}, {66, 100, 66, Band::Green},
        {150, 101, 100, Band::Green}, {-5, 101, 0, Band::Red},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hp::PercentOfHp(c.hp, c.maxHp), c.percent) << c.hp << " of " << c.maxHp;
        EXPECT_EQ(hp::BandOf(c.percent), c.band) << c.percent;
    }
}

// The pointer's x is measured against a gauge 137 pixels wide: 68 / 137 is 49.6 percent, so 50.
// Positions left or right of the gauge are limited to 0 and 100.
TEST(HpArithmetic, PointerPercentsAndTheirHp) {
    struct Case {
        int x, percent;
    } cases[] = {{68, 50}, {137, 100}, {200, 100}, {0, 0}, {-40, 0}, {1, 1}, {136, 99}};
    for (const auto& c : cases)
        EXPECT_EQ(hp::PercentOfPointer(c.x), c.percent) << c.x;
    EXPECT_EQ(hp::HpOfPercent(50, 101), 50);  // 50.5 to even
    EXPECT_EQ(hp::HpOfPercent(50, 103), 52);  // 51.5 to even
    EXPECT_EQ(hp::HpOfPercent(100, 999), 999);
}

TEST(HpArithmetic, WholeNumbersOnly) {
    EXPECT_EQ(hp::WholeNumber("70"), 70);
    EXPECT_EQ(hp::WholeNumber("070"), 70);
    EXPECT_EQ(hp::WholeNumber("-3"), -3);
    EXPECT_EQ(hp::WholeNumber("+3"), 3);
    // The whole text must be one number: blanks, a lone sign, a second sign or a trailing letter
    // reject it, and so does a value too large for an int.
    for (const char* bad : {"", "7a", " 70", "70 ", "7.0", "+", "-", "99999999999", "0x10", "+-1"})
        EXPECT_EQ(hp::WholeNumber(bad), std::nullopt) << bad;
}

namespace {

// The maximum is set before the start HP because the start HP is limited to the current maximum:
// 400 against the initial 101 would be cut to 101.
HpTimer Timer(int maxHp, int startHp, AlarmMode mode = AlarmMode::None, std::string target = "0") {
    HpTimer t;
    t.SetMode(mode);
    t.SetTargetText(std::move(target));
    EXPECT_FALSE(t.SetMaxHp(maxHp));
    EXPECT_FALSE(t.SetStartHp(startHp));
    return t;
}

struct RunResult {
    std::vector<std::string> alarms;
    int alarmAtHp = -1;
    int steps = 0;
};

// Drives the two timers in time order (steps every StepMs, clock every 1000 ms, a step before a
// clock tick at the same moment) until both are off.
RunResult RunUntilStopped(HpTimer& t) {
    RunResult r;
    // Read once: the maximum does not change during these runs, so the step interval stays the
    // same.
    const long long step = t.StepMs();
    long long nextStep = step, nextClock = 1000;
    while (t.Running()) {
        HpTimer::Alarm alarm;
        if (nextStep <= nextClock) {
            alarm = t.StepTick();
            ++r.steps;
            nextStep += step;
        } else {
            alarm = t.ClockTick();
            nextClock += 1000;
        }
        if (alarm) {
            r.alarms.push_back(*alarm);
            r.alarmAtHp = t.ShownHp();
        }
        // A maximum of 999 needs at most 999 steps, so passing 2000 means the run is not ending;
        // the caller's check that the timer is off then fails instead of the loop hanging.
        if (r.steps > 2000)
            break;
    }
    return r;
}

}  // namespace

TEST(HpTimer, ValuesAsTheSpinBoxesSetThem) {
    HpTimer t = Timer(101, 50);
    EXPECT_EQ(t.ShownHp(), 50);
    EXPECT_EQ(t.Countdown(), (Clock{15, 6}));
    EXPECT_EQ(t.StepMs(), 17822);
    EXPECT_EQ(t.Gauge(), 50);
    EXPECT_EQ(t.GaugeBand(), Band::Yellow);

    EXPECT_FALSE(t.SetStartHp(500));  // above the maximum
    EXPECT_EQ(t.StartHp(), 101);
    EXPECT_FALSE(t.SetStartHp(-4));
    EXPECT_EQ(t.StartHp(), 0);
    EXPECT_EQ(t.Countdown(), (Clock{30, 0}));

    EXPECT_FALSE(t.SetMaxHp(0));  // below 1
    EXPECT_EQ(t.MaxHp(), 1);
    EXPECT_FALSE(t.SetMaxHp(5000));
    EXPECT_EQ(t.MaxHp(), 999);

    HpTimer high = Timer(500, 400);
    EXPECT_FALSE(high.SetMaxHp(300));  // the start HP follows the new maximum down
    EXPECT_EQ(high.StartHp(), 300);
    EXPECT_EQ(high.ShownHp(), 300);
    EXPECT_EQ(high.Countdown(), (Clock{0, 0}));
}

TEST(HpTimer, DesignCaptionsUntilAValueIsSet) {
    HpTimer t;
    EXPECT_FALSE(t.ValuesShown());
    // 30:59 is a caption, not a computed time: a full regeneration computes to 30:00, which
    // appears once values are set.
    EXPECT_EQ(t.Countdown(), (Clock{30, 59}));
    t.StartStop();  // counts from the spin boxes' design values, 0 of 101
    EXPECT_TRUE(t.ValuesShown());
    EXPECT_TRUE(t.Running());
    EXPECT_EQ(t.Countdown(), (Clock{30, 0}));
    EXPECT_EQ(t.TargetText(), "0");
}

TEST(HpTimer, DraggingSetsTheHp) {
    HpTimer t = Timer(101, 0);
    // Two roundings follow each other: 68 of 137 gives 50 percent, and 50 percent of 101 is 50.5,
    // which goes to the even 50. The drag sets the start HP as well as the shown HP.
    EXPECT_FALSE(t.DragTo(68));
    EXPECT_EQ(t.Gauge(), 50);
    EXPECT_EQ(t.ShownHp(), 50);
    EXPECT_EQ(t.StartHp(), 50);
    EXPECT_EQ(t.Countdown(), (Clock{15, 6}));
    EXPECT_FALSE(t.DragTo(200));
    EXPECT_EQ(t.Gauge(), 100);
    EXPECT_EQ(t.ShownHp(), 101);
    EXPECT_FALSE(t.DragTo(-30));
    EXPECT_EQ(t.Gauge(), 0);
    EXPECT_EQ(t.ShownHp(), 0);
}

TEST(HpTimer, StartAtFullStaysStopped) {
    HpTimer t = Timer(101, 101);
    t.StartStop();
    EXPECT_FALSE(t.Running());
    HpTimer u = Timer(101, 50);
    u.StartStop();
    EXPECT_TRUE(u.Running());
    u.StartStop();
    EXPECT_FALSE(u.Running());
}

// The percent alarms come with a step, so a start inside the band waits for the first one: 50
// becomes 51. The HP target is compared on a clock tick, and the step that reaches the maximum
// ends the run first, so a target equal to the maximum raises nothing.
TEST(HpTimer, AlarmsOfARun) {
    struct Case {
        const char* name;
        int maxHp, startHp;
        AlarmMode mode;
        std::string target;
        std::vector<std::string> alarms;
        int alarmAtHp;  // -1: none, the run ends at full HP
    } cases[] = {
        {"33% inside the band: with the first step",
         101,
         50,
         AlarmMode::Percent33,
         "0",
         {"Уровень HP = 33%"_w},
         51},
        {"33% below the band: on entering it",
         100,
         20,
         AlarmMode::Percent33,
         "0",
         {"Уровень HP = 33%"_w},
         33},
        {"33% above 65: none", 101, 70, AlarmMode::Percent33, "0", {}, -1},
        {"100% with maximum 999: at 995",
         999,
         980,
         AlarmMode::Percent100,
         "0",
         {"Уровень HP = 100%"_w},
         995},
        {"HP target 70", 101, 50, AlarmMode::Hp, "70", {"Уровень HP = 70 HP"_w}, 70},
        {"HP target below the start", 101, 50, AlarmMode::Hp, "40", {}, -1},
        {"HP target equal to the maximum", 101, 50, AlarmMode::Hp, "101", {}, -1},
        {"HP target not a number", 101, 50, AlarmMode::Hp, "7x", {}, -1},
        {"no mode", 101, 90, AlarmMode::None, "0", {}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HpTimer t = Timer(c.maxHp, c.startHp, c.mode, c.target);
        t.StartStop();
        ASSERT_TRUE(t.Running());
        const RunResult r = RunUntilStopped(t);
        EXPECT_FALSE(t.Running());
        EXPECT_EQ(r.alarms, c.alarms);
        if (c.alarmAtHp >= 0)
            EXPECT_EQ(r.alarmAtHp, c.alarmAtHp);
        else
            EXPECT_EQ(t.ShownHp(), c.maxHp);
        // Start again: a new run from the shown HP.
        t.StartStop();
        // An alarm leaves the shown HP where it was, so a second start goes on from there, unless
        // the HP is already full.
        EXPECT_EQ(t.Running(), t.ShownHp() != c.maxHp);
    }
}

TEST(HpTimer, TheTargetAlarmComesWithTheClockTickAfterTheStep) {
    HpTimer t = Timer(101, 69, AlarmMode::Hp, "70");
    t.StartStop();
    EXPECT_FALSE(t.ClockTick());
    EXPECT_FALSE(t.StepTick());  // 70 now; the step itself raises nothing
    EXPECT_TRUE(t.Running());
    EXPECT_EQ(t.ClockTick(), "Уровень HP = 70 HP"_w);
    EXPECT_FALSE(t.Running());
}

// The cut decimal makes the countdown shorter than the step: 100 of 101 shows 0:12, but the last
// HP takes 17822 ms. The clock must therefore hold at 0:00 without ending the run, which is left
// to the step.
TEST(HpTimer, TheStepDoesNotTouchTheCountdownAndTheClockStopsAtZero) {
    HpTimer t = Timer(101, 100);
    t.StartStop();
    EXPECT_EQ(t.Countdown(), (Clock{0, 12}));
    for (int i = 0; i < 20; ++i)
        EXPECT_FALSE(t.ClockTick());
    EXPECT_EQ(t.Countdown(), (Clock{0, 0}));
    EXPECT_TRUE(t.Running());  // waits at 0:00 for the step
    EXPECT_FALSE(t.StepTick());
    EXPECT_FALSE(t.Running());
    EXPECT_EQ(t.ShownHp(), 101);
}

TEST(HpTimer, ChangingTheMaximumDuringARunGoesBackToTheStartHp) {
    HpTimer t = Timer(101, 50);
    t.StartStop();
    for (int i = 0; i < 5; ++i)
        (void)t.StepTick();
    EXPECT_EQ(t.ShownHp(), 55);
    EXPECT_FALSE(t.SetMaxHp(120));
    EXPECT_EQ(t.ShownHp(), 50);
    EXPECT_TRUE(t.Running());
    // 30 * 70 / 120 = 17.5 minutes, so the countdown restarts at 17:30.
    EXPECT_EQ(t.Countdown(), hp::TimeToFull(50, 120));
}

// The two percent texts select their own modes; 250 and the empty text select the HP mode with
// that text as the target. With no mode chosen there is no line at all, which is different from an
// empty line.
TEST(HpTimer, AlarmModeLines) {
    HpTimer t;
    EXPECT_EQ(t.ModeLine(), std::nullopt);
    t.RestoreMode("33%");
    EXPECT_EQ(t.ModeLine(), "33%");
    EXPECT_FALSE(t.TargetEnabled());
    t.RestoreMode("100%");
    EXPECT_EQ(t.ModeLine(), "100%");
    t.RestoreMode("250");
    EXPECT_TRUE(t.TargetEnabled());
    EXPECT_EQ(t.ModeLine(), "250");
    t.RestoreMode("");
    EXPECT_EQ(t.Mode(), AlarmMode::Hp);
    t.StartStop();
    EXPECT_EQ(t.ModeLine(), "0");  // an empty target becomes "0" at Start
}
