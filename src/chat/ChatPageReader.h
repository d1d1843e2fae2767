// Reads the lines of the game's chat page: every `am('…')` call of its scripts holds message
// markup as script strings (joined by "+"), one message per "<BR>": the time, a lock image on
// a private line, the sender in brackets and the coloured text. Qt-free, on Windows-1251 bytes;
// any bytes in, a missing marker gives no line.
#pragma once

#include "common/Cp1251Text.h"

#include <string>
#include <string_view>
#include <vector>

struct ChatRecord {
    std::string time;                     // as the page shows it ("12:05")
    std::string sender;                   // without the brackets
    std::string colour;                   // the font colour of the text; empty when it has none
    std::string text;                     // plain text, entities decoded
    std::vector<std::string> addressees;  // the names of its "private [Name]" tags, in order
    bool isPrivate = false;               // the lock image, or a "private [" tag
    bool toMe = false;                    // a tag names the logged-in character

    friend bool operator==(const ChatRecord&, const ChatRecord&) = default;
};

// The lines of the page in page order; `login` is the logged-in character (may be empty).
[[nodiscard]] std::vector<ChatRecord> ReadChatPage(const cp1251::Text& page,
                                                   std::string_view login);

// The room a page of the "online" frame is about: the text of its first bold element; empty
// without one.
[[nodiscard]] std::string ReadRoomName(const cp1251::Text& onlinePage);

// Both names the same character: Latin and Cyrillic letters compared without case.
[[nodiscard]] bool SameCharacter(std::string_view a, std::string_view b);
