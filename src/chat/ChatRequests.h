// Chat requests of the phrase panel: the colour table, the send URL with its growing "+" run and
// the chat page request of the chat log; the auto-repeat's minutes and caption.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct ChatRgb {
    std::uint8_t red = 0, green = 0, blue = 0;
    friend bool operator==(const ChatRgb&, const ChatRgb&) = default;
};

// One palette button: its object name, the colour name the chat request carries, its colour.
struct ChatColourEntry {
    const char* button;
    const char* name;
    ChatRgb rgb;
};

// In palette order, four to a row.
inline constexpr std::array<ChatColourEntry, 12> kChatColours = {{
    {"Panel37", "Black", {0x00, 0x00, 0x00}},
    {"Panel38", "Fuchsia", {0xFF, 0x00, 0xFF}},
    {"Panel39", "Blue", {0x00, 0x00, 0xFF}},
    {"Panel40", "Gray", {0x80, 0x80, 0x80}},
    {"Panel41", "Green", {0x00, 0x80, 0x00}},
    {"Panel42", "Maroon", {0x80, 0x00, 0x00}},
    {"Panel43", "Navy", {0x00, 0x00, 0x80}},
    {"Panel44", "Olive", {0x80, 0x80, 0x00}},
    {"Panel45", "Purple", {0x80, 0x00, 0x80}},
    {"Panel46", "Teal", {0x00, 0x80, 0x80}},
    {"Panel47", "Orange", {0xFF, 0x80, 0x40}},
    {"Panel48", "Chocolate", {0x80, 0x40, 0x40}},
}};

// The colour of a name of the table (exact, case-sensitive); nullopt for any other name.
[[nodiscard]] std::optional<ChatRgb> ChatColourRgb(std::string_view name);

// base + "ch.pl?color=" + colour + "&sys=&om=&lid=&text=" + text + plusRun. The colour and the
// text are percent-encoded (Windows-1251), so "&", "#", "%" and "=" in a phrase stay part of it;
// the "+" run stays raw: the game reads it as trailing blanks, which makes every repeat a new
// message for its flood filter.
[[nodiscard]] std::string PhraseUrl(std::string_view base, std::string_view colour,
                                    std::string_view text, std::string_view plusRun);

// The "+" run and the send counter that every chat send shares, and the last text sent.
class ChatSendRun {
public:
    static constexpr int kCycle = 101;

    // One send: the run grows by one "+", `text` becomes the last phrase, the URL is built, and
    // after the 101st send of a cycle the run starts again from empty.
    [[nodiscard]] std::string Send(std::string_view base, std::string_view colour,
                                   std::string_view text);

    [[nodiscard]] const std::string& LastPhrase() const { return m_lastPhrase; }
    void ForgetLastPhrase() { m_lastPhrase.clear(); }
    [[nodiscard]] const std::string& PlusRun() const { return m_plusRun; }
    [[nodiscard]] int SendCount() const { return m_sendCount; }

private:
    std::string m_plusRun;
    std::string m_lastPhrase;
    int m_sendCount = 0;
};

// base + "ch.pl?show=" + number + "&sys=0&om=1&lid=0": the chat page the chat log saves.
[[nodiscard]] std::string ChatShowUrl(std::string_view base, std::string_view cacheBuster);

// Auto-repeat minutes.
inline constexpr int kRepeatMinutesMax = 59;
inline constexpr int kMinuteMs = 60000;
inline constexpr int kFirstRepeatMs = 2000;  // the repeat timer's interval before the first send

[[nodiscard]] constexpr int ClampRepeatMinutes(long long minutes) {
    return minutes < 0 ? 0 : minutes > kRepeatMinutesMax ? kRepeatMinutesMax : int(minutes);
}
// "Автоматическое повторение фраз" with " (minutes)" when the minutes are not 0.
[[nodiscard]] std::string RepeatCaption(int minutes);
