// Every setting once, per store: the keys of settings.ini and the configuration lines the
// settings panel keeps, each with its type, default and check. Adding a setting is one row in
// SettingsTable.cpp (and its field) plus its use. Qt-free: the Settings object serves the rows.
#pragma once

#include "app/ProgramSettings.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

// The settings kept in configuration lines; "Сохранить" of the settings panel writes them.
struct LineSettings {
    bool clearLoginsOnClose = false;  // Check1 "Не сохранять L/P"
    bool dontUseW2 = false;           // Check2 "Не использовать W2"
    bool checkOnline = false;         // XPCheckBox1 "Проверять знакомых в OnLine"
    bool useEscForW2 = false;         // Check3 "Использовать Esc для W2"
    int analyzer = 0;                 // RB1..RB4: 1 SH, 2 Darclan, 3 БК, 4 Нет; 0 none chosen
    bool hideToTray = false;          // XPCheckBox2 "Прятать в Tray"
    bool clockOnPanel = false;        // CheckTumerBK (never shown)
};

namespace settings {

// The keys the program uses by name (the table has every one).
namespace key {
inline constexpr std::string_view kHttpTotalTimeout = "http/totalTimeout";
inline constexpr std::string_view kAlarmNotify = "alarm/notify";
inline constexpr std::string_view kChatArchive = "chat/archive";
inline constexpr std::string_view kChatNotifyPrivate = "chat/notifyPrivate";
inline constexpr std::string_view kChatPrivateSound = "chat/privateSound";
inline constexpr std::string_view kViewZoom = "view/zoom";
inline constexpr std::string_view kW2Zoom = "w2/zoom";
inline constexpr std::string_view kViewMute = "view/mute";
inline constexpr std::string_view kWindowGeometry = "window/geometry";
inline constexpr std::string_view kW2Geometry = "w2/geometry";
inline constexpr std::string_view kPanelScale = "view/panelScale";
// Configuration lines.
inline constexpr std::string_view kClearLoginsOnClose = "config/clearLoginsOnClose";
inline constexpr std::string_view kDontUseW2 = "config/dontUseW2";
inline constexpr std::string_view kCheckOnline = "config/checkOnline";
inline constexpr std::string_view kUseEscForW2 = "config/useEscForW2";
inline constexpr std::string_view kAnalyzer = "config/analyzer";
inline constexpr std::string_view kHideToTray = "config/hideToTray";
inline constexpr std::string_view kClockOnPanel = "config/clockOnPanel";
}  // namespace key

// How a value reads from and writes to text. A text that fails the check leaves the value as
// it is (at loading: the default).
enum class Kind {
    Text,    // any text
    Number,  // a whole number, blanks around it allowed
    Switch,  // "true"/"false", "on"/"off", "yes"/"no", "1"/"0" (any case); written "true"/"false"
    Zoom,    // a factor from 0.25 to 5; anything else is 1
    OkNo,    // "ok" / "no"
    Choice,  // "1".."4"; 0 (none chosen) is never written
    Scale,   // a factor from 0.5 to 3; anything else is 1
    Keys,    // key sequences as text: printable ASCII, at most kMaxKeysText bytes (empty: none)
};

inline constexpr std::size_t kMaxKeysText = 100;

using Value = std::variant<std::string, int, bool, double>;

template <class Store>
using Field = std::variant<std::string* (*)(Store&), int* (*)(Store&), bool* (*)(Store&),
                           double* (*)(Store&)>;

struct IniKey {
    std::string_view key;
    Kind kind;
    std::string_view fallback;  // the default, as text
    bool kept;                  // the program writes it to settings.ini when it is set
    Field<ProgramSettings> field;
};

struct ConfigLine {
    std::string_view key;
    std::size_t line;
    Kind kind;
    Field<LineSettings> field;
};

[[nodiscard]] std::span<const IniKey> IniKeys();
[[nodiscard]] std::span<const ConfigLine> ConfigLines();
// Null for a key that is not in the table.
[[nodiscard]] const IniKey* FindIniKey(std::string_view key);
[[nodiscard]] const ConfigLine* FindConfigLine(std::string_view key);

// The value of a text for a kind; none when the text fails the kind's check.
[[nodiscard]] std::optional<Value> Parse(Kind kind, std::string_view text);
// The text a value is written as.
[[nodiscard]] std::string Format(Kind kind, const Value& value);

[[nodiscard]] Value Get(const IniKey& row, const ProgramSettings& s);
[[nodiscard]] Value Get(const ConfigLine& row, const LineSettings& s);
// False when the value's type is not the row's (nothing changes then).
bool Put(const IniKey& row, ProgramSettings& s, const Value& value);
bool Put(const ConfigLine& row, LineSettings& s, const Value& value);

// The settings of each key from `text` (the file's value or a command-line one; none: missing);
// a missing key, or a text that fails its check, gives the default.
[[nodiscard]] ProgramSettings ProgramSettingsFrom(
    const std::function<std::optional<std::string>(std::string_view key)>& text);

// The zoom factor of a text (1 for anything outside 0.25 to 5) and its written form ("1.25").
[[nodiscard]] double ParseZoom(std::string_view text);
[[nodiscard]] std::string ZoomText(double factor);

// The panel scale one step larger (+1) or smaller (-1): 0.5, 0.75, 1, 1.25, 1.5, 1.75, 2, 2.5, 3.
[[nodiscard]] double StepPanelScale(double factor, int direction);

}  // namespace settings
