/*
 * Computes HP regeneration and its alarms without any widgets or timers of its own; the caller
 * supplies the ticks. Free functions convert between HP, percent, pointer position and time, and
 * the timer class combines them over one shared state. A change of HP updates the gauge, checks
 * the alarm and recomputes the countdown, and the order differs by method because reaching the
 * maximum stops the timer and a stopped timer raises no percent alarm.
 */
#include "monitors/HpRegen.h"

#include "common/Cp1251.h"

#include <algorithm>
#include <charconv>

namespace hp {

long long RoundHalfEven(long long num, long long den) {
    // Floor division, then the remainder decides: more than half up, a half to even.
    long long q = num / den;
    long long r = num % den;
    // Division truncates toward zero, so a negative num needs this correction: -7 / 2 gives -3
    // remainder -1, which becomes -4 remainder 1. The tie then stays at the even -4.
    if (r < 0) {
        r += den;
        --q;
    }
    const long long twice = 2 * r;
    if (twice > den || (twice == den && q % 2 != 0))
        ++q;
    return q;
}

int StepIntervalMs(int maxHp) {
    // A maximum below 1 counts as 1, which avoids division by zero. For 101 the result is 1800000
    // / 101, rounded to 17822 ms.
    return int(RoundHalfEven(kFullMinutes * 60000LL, std::max(maxHp, 1)));
}

int PercentOfHp(int hp, int maxHp) {
    return int(std::clamp(RoundHalfEven(hp * 100LL, std::max(maxHp, 1)), 0LL, 100LL));
}

int HpOfPercent(int percent, int maxHp) {
    return int(RoundHalfEven(static_cast<long long>(percent) * maxHp, 100));
}

int PercentOfPointer(int x) {
    return int(std::clamp(RoundHalfEven(x * 100LL, kGaugeWidth), 0LL, 100LL));
}

Clock TimeToFull(int shownHp, int maxHp) {
    if (maxHp < 1 || shownHp >= maxHp)
        return {0, 0};
    // Tenths of a minute, truncated: T × 10 = (max − shown) × 300 / max.
    const long long tenths = (maxHp - static_cast<long long>(shownHp)) * kFullMinutes * 10 / maxHp;
    return {int(tenths / 10), int(tenths % 10) * 6};
}

Clock TickDown(Clock c) {
    int m = c.minutes;
    int s = c.seconds - 1;
    if (s == -1) {
        s = 59;
        --m;
    }
    if (m < 0)
        return {0, 0};
    return {m, s};
}

std::string SecondsText(int seconds) {
    std::string s = std::to_string(seconds);
    return s.size() == 1 ? "0" + s : s;
}

Band BandOf(int percent) {
    if (percent < 33)
        return Band::Red;
    if (percent <= 65)
        return Band::Yellow;
    return Band::Green;
}

std::optional<int> WholeNumber(std::string_view s) {
    std::string_view digits = s;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // from_chars accepts a minus sign itself, so the digit test is what rejects "+-5" and "--5".
    if (digits.empty() || digits.front() < '0' || digits.front() > '9')
        return std::nullopt;
    int value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Trailing characters and overflow both give nothing.
    if (ec != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return negative ? -value : value;
}

// ---------------------------------------------------------------------------------------------

void HpTimer::RegenTime() {
    if (m_shown == m_max)
        Stop();
    m_clock = TimeToFull(m_shown, m_max);
    m_stepMs = StepIntervalMs(m_max);
}

HpTimer::Alarm HpTimer::Raise(std::string text) {
    Stop();
    return text;
}

HpTimer::Alarm HpTimer::CheckHpAlarm() {
    switch (BandOf(m_gauge)) {
        case Band::Red:
            return std::nullopt;
        case Band::Yellow:
            // The whole yellow band counts, since one point can jump over 33: with a maximum of
            // 10, 3 HP is 30% and 4 HP is 40%.
            if (m_mode == AlarmMode::Percent33 && m_running)
                return Raise("Уровень HP = 33%"_w);
            return std::nullopt;
        case Band::Green:
            if (m_mode == AlarmMode::Percent100 && m_running && m_gauge == 100)
                return Raise("Уровень HP = 100%"_w);
            return std::nullopt;
    }
    return std::nullopt;
}

HpTimer::Alarm HpTimer::ShowHpGauge(int v) {
    m_gauge = PercentOfHp(v, m_max);
    return CheckHpAlarm();
}

HpTimer::Alarm HpTimer::SetStartHp(int value) {
    m_start = std::clamp(value, 0, m_max);
    m_shown = m_start;
    m_valuesShown = true;
    // Checked before RegenTime, which stops the timer at full HP and would silence the 100% alarm.
    Alarm alarm = ShowHpGauge(m_shown);
    RegenTime();
    return alarm;
}

HpTimer::Alarm HpTimer::SetMaxHp(int value) {
    m_max = std::clamp(value, 1, kHighestMax);
    m_shown = m_start;
    m_valuesShown = true;
    RegenTime();  // first: HP at the maximum stops the timer before the alarm is checked
    Alarm alarm = ShowHpGauge(m_start);
    if (m_start > m_max) {
        Alarm again = SetStartHp(m_max);
        if (!alarm)
            alarm = std::move(again);
    }
    return alarm;
}

void HpTimer::ConfirmStartHp() {
    m_shown = m_start;
    RegenTime();
}

HpTimer::Alarm HpTimer::DragTo(int x) {
    m_gauge = PercentOfPointer(x);
    Alarm alarm = CheckHpAlarm();
    // HP is derived from the gauge, which keeps the pointer's percent: at 33% of 10 the HP is 3
    // and the gauge stays 33.
    m_shown = m_start = HpOfPercent(m_gauge, m_max);
    m_valuesShown = true;
    RegenTime();
    return alarm;
}

void HpTimer::StartStop() {
    if (m_target.empty())
        m_target.push_back('0');  // the empty field becomes "0"
    m_valuesShown = true;
    RegenTime();
    // At full HP RegenTime has already stopped the timer, and skipping the toggle keeps it
    // stopped.
    if (m_shown != m_max)
        m_running = !m_running;
}

HpTimer::Alarm HpTimer::StepTick() {
    ++m_shown;
    Alarm alarm = ShowHpGauge(m_shown);
    if (m_shown == m_max)
        Stop();
    return alarm;
}

HpTimer::Alarm HpTimer::ClockTick() {
    if (m_shown == m_max) {
        Stop();
        return std::nullopt;
    }
    m_clock = TickDown(m_clock);
    if (TargetEnabled()) {
        const auto target = WholeNumber(m_target);
        // This needs an exact match. Even at the maximum of 999 a step lasts 1802 ms, longer than
        // the one-second tick.
        if (target && *target == m_shown)
            return Raise("Уровень HP = "_w + m_target + " HP");
    }
    return std::nullopt;
}

void HpTimer::RestoreMode(const std::string& line) {
    if (line == "33%") {
        m_mode = AlarmMode::Percent33;
    } else if (line == "100%") {
        m_mode = AlarmMode::Percent100;
    } else {
        m_mode = AlarmMode::Hp;
        m_target = line;
    }
}

std::optional<std::string> HpTimer::ModeLine() const {
    switch (m_mode) {
        case AlarmMode::Percent33:
            return "33%";
        case AlarmMode::Percent100:
            return "100%";
        case AlarmMode::Hp:
            return m_target;
        case AlarmMode::None:
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace hp
