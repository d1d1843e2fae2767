/*
 * Holds two constant tables, one row per setting, and the functions that check, print, read and
 * store a value by its row. Parse turns a text into a Value by the rules of the row's Kind, and
 * Put writes it into the field that the row's accessor points at; Get and Format go the way back.
 * The tables keep no values themselves: these live in the structs the caller passes. Defaults are
 * texts in the rows and pass through the same Parse as texts from outside.
 */
#include "app/SettingsTable.h"

#include "app/ConfigLines.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>

namespace settings {

namespace {

using K = Kind;
using PS = ProgramSettings;
using LS = LineSettings;

// The city rows follow CityTable's order: angelscity, demonscity, devilscity, capitalcity,
// suncity.
constexpr std::array kIniKeys{
    IniKey{"cities/angelscity", K::Text, "http://angelscity.game.example/", false,
           +[](PS& s) { return &s.cities.cities[0].baseUrl; }},
    IniKey{"cities/demonscity", K::Text, "http://demonscity.game.example/", false,
           +[](PS& s) { return &s.cities.cities[1].baseUrl; }},
    IniKey{"cities/devilscity", K::Text, "http://devilscity.game.example/", false,
           +[](PS& s) { return &s.cities.cities[2].baseUrl; }},
    IniKey{"cities/capitalcity", K::Text, "http://capitalcity.game.example/", false,
           +[](PS& s) { return &s.cities.cities[3].baseUrl; }},
    IniKey{"cities/suncity", K::Text, "http://suncity.game.example/", false,
           +[](PS& s) { return &s.cities.cities[4].baseUrl; }},
    IniKey{"sites/home", K::Text, "http://varsel.example", false,
           +[](PS& s) { return &s.homeSite; }},
    IniKey{"sites/forumBoard", K::Text, "http://forum.varsel.example", false,
           +[](PS& s) { return &s.forumBoard; }},
    IniKey{"sites/clan", K::Text, "http://clan.example", false, +[](PS& s) { return &s.clanSite; }},
    IniKey{"sites/clanName", K::Text, "Clan", false, +[](PS& s) { return &s.clanName; }},
    IniKey{"sites/shop", K::Text, "http://shops.example", false,
           +[](PS& s) { return &s.shopSite; }},
    IniKey{"sites/expTable", K::Text, "http://exptable.example", false,
           +[](PS& s) { return &s.expTableSite; }},
    IniKey{"analyzers/sh", K::Text, "http://sh.example/", false,
           +[](PS& s) { return &s.shAnalyzer; }},
    IniKey{"analyzers/darclan", K::Text, "http://darclan.example/", false,
           +[](PS& s) { return &s.darclanAnalyzer; }},
    IniKey{"http/connectTimeout", K::Number, "10", false,
           +[](PS& s) { return &s.httpConnectTimeout; }},
    IniKey{key::kHttpTotalTimeout, K::Number, "30", false,
           +[](PS& s) { return &s.httpTotalTimeout; }},
    IniKey{"engine/minMajor", K::Number, "0", false, +[](PS& s) { return &s.minEngineMajor; }},
    // Checked where it is used: a bad proxy is one line of the error log and no proxy.
    IniKey{"network/proxy", K::Text, "", false, +[](PS& s) { return &s.proxy; }},
    IniKey{key::kViewZoom, K::Zoom, "1", true, +[](PS& s) { return &s.viewZoom; }},
    IniKey{key::kW2Zoom, K::Zoom, "1", true, +[](PS& s) { return &s.w2Zoom; }},
    IniKey{key::kViewMute, K::Switch, "false", true, +[](PS& s) { return &s.viewMute; }},
    IniKey{key::kAlarmNotify, K::Switch, "true", false, +[](PS& s) { return &s.alarmNotify; }},
    IniKey{key::kChatArchive, K::Switch, "true", false, +[](PS& s) { return &s.chatArchive; }},
    IniKey{key::kChatNotifyPrivate, K::Switch, "true", false,
           +[](PS& s) { return &s.chatNotifyPrivate; }},
    IniKey{key::kChatPrivateSound, K::Switch, "false", false,
           +[](PS& s) { return &s.chatPrivateSound; }},
    // Checked by the window placement: another value is as empty.
    IniKey{key::kWindowGeometry, K::Text, "", true, +[](PS& s) { return &s.windowGeometry; }},
    IniKey{key::kW2Geometry, K::Text, "", true, +[](PS& s) { return &s.w2Geometry; }},
    IniKey{key::kPanelScale, K::Scale, "1", true, +[](PS& s) { return &s.panelScale; }},
};

// An accessor gets the struct and nothing else, so the index has to be part of the function
// itself: ShortcutField<2> points at shortcuts[2].
template <std::size_t N>
std::string* ShortcutField(PS& s) {
    return &s.shortcuts[N];
}

// One key per shortcut row, kept when the list of keys changes it.
template <std::size_t... I>
constexpr auto ShortcutKeys(std::index_sequence<I...>) {
    return std::array{IniKey{kShortcutRows[I].key, K::Keys, kShortcutRows[I].fallback, true,
                             &ShortcutField<I>}...};
}

template <std::size_t A, std::size_t B>
constexpr std::array<IniKey, A + B> Joined(const std::array<IniKey, A>& a,
                                           const std::array<IniKey, B>& b) {
    // Starts as empty rows that are then assigned; the rows of `b` follow at index A, so the fixed
    // keys come before the shortcuts.
    std::array<IniKey, A + B> all{};
    for (std::size_t k = 0; k < A; ++k)
        all[k] = a[k];
    for (std::size_t k = 0; k < B; ++k)
        all[A + k] = b[k];
    return all;
}

constexpr auto kAllIniKeys =
    Joined(kIniKeys, ShortcutKeys(std::make_index_sequence<kShortcutCount>()));

// In the order the start-up restores them.
constexpr std::array kConfigLines{
    ConfigLine{key::kClearLoginsOnClose, cfg::kClearLoginsOnClose, K::OkNo,
               +[](LS& s) { return &s.clearLoginsOnClose; }},
    ConfigLine{key::kDontUseW2, cfg::kDontUseW2, K::OkNo, +[](LS& s) { return &s.dontUseW2; }},
    ConfigLine{key::kCheckOnline, cfg::kCheckOnline, K::OkNo,
               +[](LS& s) { return &s.checkOnline; }},
    ConfigLine{key::kUseEscForW2, cfg::kUseEscForW2, K::OkNo,
               +[](LS& s) { return &s.useEscForW2; }},
    ConfigLine{key::kAnalyzer, cfg::kAnalyzer, K::Choice, +[](LS& s) { return &s.analyzer; }},
    ConfigLine{key::kHideToTray, cfg::kHideToTray, K::OkNo, +[](LS& s) { return &s.hideToTray; }},
    ConfigLine{key::kClockOnPanel, cfg::kClockOnPanel, K::OkNo,
               +[](LS& s) { return &s.clockOnPanel; }},
};

constexpr double kMinZoom = 0.25;
constexpr double kMaxZoom = 5.0;
// Must stay in ascending order: StepPanelScale takes the first step past the current factor, and
// Parse uses the first and last entries as the limits.
constexpr std::array kPanelScales{0.5, 0.75, 1.0, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The caller chooses what counts as blank. Numbers and switches lose tabs and line ends too,
// factors only spaces, so a factor with a tab before it is refused.
std::string_view Trimmed(std::string_view text, bool (*blank)(char)) {
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool IsSpace(char c) {
    return c == ' ';
}

std::optional<int> ParseNumber(std::string_view text) {
    text = Trimmed(text, IsBlank);
    // std::from_chars takes no leading plus, so "+5" is read as "5". The plus of "+-5" is left in
    // place, which makes the text fail instead of passing as -5.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-')
        text.remove_prefix(1);
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: "10s" stops at the "s" and is refused, and a number too
    // large for int comes back as an error.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<bool> ParseSwitch(std::string_view text) {
    text = Trimmed(text, IsBlank);
    std::string lower(text);
    // Lowers ASCII letters only, whatever the locale; other bytes stay as they are and match none
    // of the words.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    if (lower == "true" || lower == "on" || lower == "yes" || lower == "1")
        return true;
    if (lower == "false" || lower == "off" || lower == "no" || lower == "0")
        return false;
    return std::nullopt;
}

std::optional<double> ParseFactor(std::string_view text, double lowest, double highest) {
    text = Trimmed(text, IsSpace);
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "inf" and "nan" are numbers to std::from_chars, and a NaN would pass both range comparisons,
    // hence the isfinite test. The tiny margin admits a limit that rounding has moved slightly.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        value < lowest - 1e-9 || value > highest + 1e-9)
        return std::nullopt;
    return value;
}

std::optional<double> ParseZoomFactor(std::string_view text) {
    return ParseFactor(text, kMinZoom, kMaxZoom);
}

// An empty text passes, as it stands for no shortcut; otherwise only printable ASCII up to the
// length limit does.
bool IsKeysText(std::string_view text) {
    return text.size() <= kMaxKeysText &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c <= '~'; });
}

template <class Row, class Store>
Value GetField(const Row& row, Store& s) {
    // Each alternative of `field` is an accessor for one field type; the visit calls the one this
    // row has and copies the field into a Value.
    return std::visit([&s](auto field) -> Value { return *field(s); }, row.field);
}

template <class Row, class Store>
bool PutField(const Row& row, Store& s, const Value& value) {
    return std::visit(
        [&s, &value](auto field) {
            using T = std::remove_pointer_t<decltype(field(s))>;
            // The type must match exactly, with no conversion: an int offered to a bool field
            // gives false and leaves the field untouched.
            const T* v = std::get_if<T>(&value);
            if (!v)
                return false;
            *field(s) = *v;
            return true;
        },
        row.field);
}

}  // namespace

std::span<const IniKey> IniKeys() {
    return kAllIniKeys;
}

std::span<const ConfigLine> ConfigLines() {
    return kConfigLines;
}

// The match is exact, case included. The pointer leads into the constant table, so it stays valid
// for the whole run.
const IniKey* FindIniKey(std::string_view key) {
    for (const IniKey& row : kAllIniKeys)
        if (row.key == key)
            return &row;
    return nullptr;
}

const ConfigLine* FindConfigLine(std::string_view key) {
    for (const ConfigLine& row : kConfigLines)
        if (row.key == key)
            return &row;
    return nullptr;
}

// A bad text is met in two ways. Zoom and Scale turn it into 1, so a zoom of "7" gives 1 and not
// the upper limit 5. Number, Switch, OkNo, Choice and Keys return nothing, which lets the caller
// keep the value it has. Text accepts everything.
std::optional<Value> Parse(Kind kind, std::string_view text) {
    switch (kind) {
        case Kind::Text:
            return Value(std::string(text));
        case Kind::Number:
            if (auto v = ParseNumber(text))
                return Value(*v);
            return std::nullopt;
        case Kind::Switch:
            if (auto v = ParseSwitch(text))
                return Value(*v);
            return std::nullopt;
        case Kind::Zoom:
            // Any text is a zoom: one the check refuses is the designed size.
            return Value(ParseZoomFactor(text).value_or(1.0));
        case Kind::OkNo:
            // No trimming and no other case here: "OK" or " ok" is refused.
            if (text == "ok" || text == "no")
                return Value(text == "ok");
            return std::nullopt;
        case Kind::Choice:
            if (text.size() == 1 && text[0] >= '1' && text[0] <= '4')
                return Value(text[0] - '0');
            return std::nullopt;
        case Kind::Scale:
            // A factor between two steps is kept as it is: "1.1" gives 1.1, not the nearest step.
            return Value(
                ParseFactor(text, kPanelScales.front(), kPanelScales.back()).value_or(1.0));
        case Kind::Keys:
            if (IsKeysText(text))
                return Value(std::string(text));
            return std::nullopt;
    }
    return std::nullopt;
}

// The type held by the value picks the branch. The kind matters only where one type has two
// spellings: a bool is "ok" or "no" for OkNo and "true" or "false" otherwise.
std::string Format(Kind kind, const Value& value) {
    if (const auto* s = std::get_if<std::string>(&value))
        return *s;
    if (const auto* b = std::get_if<bool>(&value)) {
        if (kind == Kind::OkNo)
            return *b ? "ok" : "no";
        return *b ? "true" : "false";
    }
    if (const auto* d = std::get_if<double>(&value))
        return ZoomText(*d);
    const int n = std::get<int>(value);
    // 0 means no choice and has no text that Parse would accept, so it becomes the empty text,
    // which WriteLines leaves out.
    if (kind == Kind::Choice && n == 0)
        return {};
    return std::to_string(n);
}

Value Get(const IniKey& row, const ProgramSettings& s) {
    // The accessors only locate the field; nothing is written through them here.
    return GetField(row, const_cast<ProgramSettings&>(s));
}

Value Get(const ConfigLine& row, const LineSettings& s) {
    return GetField(row, const_cast<LineSettings&>(s));
}

bool Put(const IniKey& row, ProgramSettings& s, const Value& value) {
    return PutField(row, s, value);
}

bool Put(const ConfigLine& row, LineSettings& s, const Value& value) {
    return PutField(row, s, value);
}

ProgramSettings ProgramSettingsFrom(
    const std::function<std::optional<std::string>(std::string_view key)>& text) {
    ProgramSettings s;
    // The table asks for its own keys, so a key it does not know has no effect. A missing or
    // refused text leaves the default that the constructor has set.
    for (const IniKey& row : kAllIniKeys)
        if (const std::optional<std::string> t = text(row.key))
            if (const std::optional<Value> v = Parse(row.kind, *t))
                Put(row, s, *v);
    return s;
}

double ParseZoom(std::string_view text) {
    return ParseZoomFactor(text).value_or(1.0);
}

std::string ZoomText(double factor) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", factor);
    std::string s = buf;
    // The decimal sign stops the loop, so the zero of 10 survives when "10.00" is cut down.
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return s;
}

// Gives the neighbouring step: from 1.25 up to 1.5 or down to 1, from 1.1 up to 1.25 or down to 1.
// At either end the factor stays at the last step. A direction of 0 counts as down.
double StepPanelScale(double factor, int direction) {
    if (direction > 0) {
        // The margin keeps a factor that differs from a step only by rounding from getting that
        // same step back.
        for (double step : kPanelScales)
            if (step > factor + 1e-9)
                return step;
        return kPanelScales.back();
    }
    for (auto it = kPanelScales.rbegin(); it != kPanelScales.rend(); ++it)
        if (*it < factor - 1e-9)
            return *it;
    return kPanelScales.front();
}

}  // namespace settings

ProgramSettings::ProgramSettings() : cities(CityTable::WithDefaults()) {
    // The result of Parse is used without a test, so each row's fallback must pass the check of
    // its own Kind. The city rows write into entries 0 to 4 of `cities`, which is why that table
    // is filled before the loop.
    for (const settings::IniKey& row : settings::IniKeys())
        settings::Put(row, *this, *settings::Parse(row.kind, row.fallback));
}
