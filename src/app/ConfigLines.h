// The configuration line map: every line number the program reads or writes, by name. The
// numbers are the file format; lines not named here are never read nor written.
#pragma once

#include <cstddef>

namespace cfg {

// Saved logins k = 1..5, newest first, each followed by its protected password.
inline constexpr int kSavedLoginCount = 5;
[[nodiscard]] constexpr std::size_t SavedLogin(int k) {
    return static_cast<std::size_t>(2 * (k - 1));
}
[[nodiscard]] constexpr std::size_t SavedPassword(int k) {
    return SavedLogin(k) + 1;
}
// The last line of the saved logins: the close empties lines 0 up to this one.
inline constexpr std::size_t kLastLoginLine = SavedPassword(kSavedLoginCount);

// Contacts k = 1..30 (the acquaintances of "БКовцы").
inline constexpr int kContactCount = 30;
[[nodiscard]] constexpr std::size_t Contact(int k) {
    return static_cast<std::size_t>(k + 14);
}

// The ten chat phrases, rows 0..9.
inline constexpr int kPhraseCount = 10;
[[nodiscard]] constexpr std::size_t Phrase(int row) {
    return static_cast<std::size_t>(48 + row);
}
inline constexpr std::size_t kChatColour = 58;

// The settings panel's boxes ("ok"/"no") and the analyzer choice ("1".."4").
inline constexpr std::size_t kClearLoginsOnClose = 62;  // Check1
inline constexpr std::size_t kDontUseW2 = 63;           // Check2
inline constexpr std::size_t kCheckOnline = 64;         // XPCheckBox1
inline constexpr std::size_t kUseEscForW2 = 66;         // Check3
inline constexpr std::size_t kAnalyzer = 67;
inline constexpr std::size_t kHideToTray = 68;  // XPCheckBox2

// The HP timer and its alarm.
inline constexpr std::size_t kHpCurrent = 69;
inline constexpr std::size_t kHpMaximum = 70;
inline constexpr std::size_t kHpAlarm = 71;        // "33%", "100%" or an HP value
inline constexpr std::size_t kRepeatMinutes = 73;  // phrase auto-repeat interval
inline constexpr std::size_t kAlarmSound = 74;
inline constexpr std::size_t kAlarmMessage = 75;
inline constexpr std::size_t kClockOnPanel = 76;  // CheckTumerBK

// A complete configuration holds lines 0 up to this count - 1.
inline constexpr std::size_t kLineCount = 77;

}  // namespace cfg
