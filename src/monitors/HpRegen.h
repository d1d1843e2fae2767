// Hit-point regeneration model of the HP timer panel: from zero to full always takes 30 minutes,
// whatever the maximum. All arithmetic is on whole numbers (exact fractions), so no result depends
// on floating-point formatting or on the system's decimal separator.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace hp {

inline constexpr int kFullMinutes = 30;
inline constexpr int kGaugeWidth = 137;  // pixels of the gauge and of the image over it
inline constexpr int kHighestMax = 999;

// num / den rounded to the nearest whole number, a half to the even neighbour; den > 0.
[[nodiscard]] long long RoundHalfEven(long long num, long long den);

// Milliseconds per HP point: 30 / maximum × 60000, rounded.
[[nodiscard]] int StepIntervalMs(int maxHp);
// Gauge percent of an HP value: v × 100 / maximum, rounded, limited to 0..100.
[[nodiscard]] int PercentOfHp(int hp, int maxHp);
// HP of a gauge percent: p × maximum / 100, rounded.
[[nodiscard]] int HpOfPercent(int percent, int maxHp);
// Gauge percent of a pointer x pixels from the gauge's left edge, rounded, limited to 0..100.
[[nodiscard]] int PercentOfPointer(int x);

struct Clock {
    int minutes = 0;
    int seconds = 0;
    friend bool operator==(const Clock&, const Clock&) = default;
};

// Countdown to full HP: T = (max − shown) × 30 / max minutes; the whole minutes of T and
// 6 × T's first decimal digit as seconds. A shown HP at or above the maximum gives 0:00.
[[nodiscard]] Clock TimeToFull(int shownHp, int maxHp);
// One second less; stops at 0:00.
[[nodiscard]] Clock TickDown(Clock c);
// Seconds with a leading "0" when they have one digit.
[[nodiscard]] std::string SecondsText(int seconds);

enum class Band { Red, Yellow, Green };  // below 33, 33 to 65, 66 to 100
[[nodiscard]] Band BandOf(int percent);

// A whole decimal number (optional sign, digits only); nothing for any other text.
[[nodiscard]] std::optional<int> WholeNumber(std::string_view s);

enum class AlarmMode { None, Percent33, Percent100, Hp };

// The HP timer panel's numbers and its stopped/running state. Each handler-shaped call returns
// the text of the alarm it raised (Windows-1251), if any; raising an alarm has already stopped
// the timer. The panel renders the numbers and does the alarm's outputs.
class HpTimer {
public:
    using Alarm = std::optional<std::string>;

    // Spin1Change: the start HP, limited to 0..maximum; it also becomes the shown HP.
    Alarm SetStartHp(int value);
    // Spin2Change: the maximum, limited to 1..999; the shown HP goes back to the start HP, which
    // is limited to the new maximum.
    Alarm SetMaxHp(int value);
    // Spin1KeyDown (Enter): the start HP into the shown HP, countdown recomputed.
    void ConfirmStartHp();
    // Spin2KeyDown (Enter): countdown recomputed.
    void ConfirmMaxHp() { RegenTime(); }
    // Image1MouseMove with the left button held, x pixels from the image's left edge.
    Alarm DragTo(int x);
    // XPButton54Click: stopped becomes running unless the shown HP is full; running stops.
    void StartStop();
    // TimerHPTimer: one HP point more.
    Alarm StepTick();
    // TimerRHpTimer: one second less on the countdown, then the HP target check.
    Alarm ClockTick();

    void SetMode(AlarmMode mode) { m_mode = mode; }
    // XPEdit1: enabled only in the "HP" mode; its text is the target.
    void SetTargetText(std::string text) { m_target = std::move(text); }
    // Line 71 at start-up: "33%", "100%", otherwise the "HP" mode with the text as target.
    void RestoreMode(const std::string& line);
    // Start-up step after the restore: colours only (the timer is stopped, so no alarm).
    void Recolour() { (void)CheckHpAlarm(); }

    // Line 71 as a press of Start/Stop writes it; nothing when no mode is selected.
    [[nodiscard]] std::optional<std::string> ModeLine() const;

    [[nodiscard]] int StartHp() const { return m_start; }
    [[nodiscard]] int ShownHp() const { return m_shown; }
    [[nodiscard]] int MaxHp() const { return m_max; }
    [[nodiscard]] int Gauge() const { return m_gauge; }
    [[nodiscard]] Band GaugeBand() const { return BandOf(m_gauge); }
    [[nodiscard]] Clock Countdown() const { return m_clock; }
    [[nodiscard]] bool Running() const { return m_running; }
    [[nodiscard]] int StepMs() const { return m_stepMs; }
    [[nodiscard]] AlarmMode Mode() const { return m_mode; }
    [[nodiscard]] bool TargetEnabled() const { return m_mode == AlarmMode::Hp; }
    [[nodiscard]] const std::string& TargetText() const { return m_target; }
    // False until a value is first set: the HP labels still show their design captions.
    [[nodiscard]] bool ValuesShown() const { return m_valuesShown; }

private:
    void RegenTime();
    Alarm ShowHpGauge(int v);
    Alarm CheckHpAlarm();
    Alarm Raise(std::string text);
    void Stop() { m_running = false; }

    int m_start = 0;  // Spin1
    int m_shown = 0;  // XPLabel23
    int m_max = 101;  // Spin2, its design value
    int m_gauge = 0;
    Clock m_clock{30, 59};  // the design captions of the countdown
    int m_stepMs = 0;
    bool m_running = false;
    bool m_valuesShown = false;
    AlarmMode m_mode = AlarmMode::None;
    std::string m_target;
};

}  // namespace hp
