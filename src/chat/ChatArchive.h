// The chat archive: every chat line the game showed, stored once, searchable by word (an FTS5
// index with the unicode61 tokenizer, so Cyrillic letter case does not matter), sender, date and
// private lines. One SQLite file (WAL) in the program folder, owner-only; the lines of every
// character, each kept with the character that saw it. Qt-free.
#pragma once

#include "chat/ChatPageReader.h"
#include "chat/Sqlite.h"

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kChatArchiveFile = "chat.db";

// A stored line, its texts in UTF-8.
struct ArchivedLine {
    std::int64_t id = 0;  // grows with the order the lines came in
    std::int64_t at = 0;  // local date and time the line was said (seconds since the epoch)
    std::string room, sender, colour, text;
    bool isPrivate = false;
    bool mine = false;  // a private line to or from the character
};

// What the search window asks; texts in UTF-8. Empty fields do not narrow the search.
struct ArchiveQuery {
    std::string words;              // every word must begin a word of the text
    std::string sender;             // the sender's name begins so
    std::int64_t from = 0, to = 0;  // `at` within [from, to]; 0: open
    bool onlyMine = false;          // only private lines to or from the character
    std::int64_t beforeId = 0;      // the next page: lines older than this one; 0: the newest
    int limit = 200;
};

// The lines, in the order given, as a page like the saved chat window: Windows-1251 text, every
// line ended by CR LF, each message with its date and time, room, sender and coloured text.
[[nodiscard]] std::string ArchiveExportPage(const std::vector<ArchivedLine>& lines);

class ChatArchive {
public:
    struct Opened {
        std::unique_ptr<ChatArchive> archive;  // none when no file could be used
        std::string problem;  // one line for the error log when something went wrong
    };
    // Opens `file`, making it (0600) when missing. A file that is not a usable database is set
    // aside under the first free "<name>.bad", "<name>.bad.1"… (its write-ahead log beside it)
    // and a new one is started.
    [[nodiscard]] static Opened Open(const std::filesystem::path& file);

    // Stores one chat page's lines as `owner` (the logged-in character, Windows-1251) saw them
    // in `room` at `now`, in one transaction; a line already stored (the same time, sender and
    // text in the same room) is not stored again. Returns the lines that were new, in order.
    std::vector<ChatRecord> Store(std::string_view owner, std::string_view room,
                                  const std::vector<ChatRecord>& records, std::time_t now);

    // Newest first, at most `limit`. `owner` in Windows-1251.
    [[nodiscard]] std::vector<ArchivedLine> Search(std::string_view owner, const ArchiveQuery& q);

    // The FTS5 query of the words and the sender; empty when neither has a word.
    [[nodiscard]] static std::string MatchExpression(std::string_view words,
                                                     std::string_view sender);
    // The moment a line shown with the time of day `time` ("HH:MM" or "HH:MM:SS") was said,
    // seen at `now`: today, or yesterday when that time is still to come; `now` without a time.
    [[nodiscard]] static std::int64_t LineMoment(std::string_view time, std::time_t now);

    // The character whose line came in last (Windows-1251, lower case); empty when none did.
    [[nodiscard]] std::string LastOwner();

    [[nodiscard]] sqlite::Database& Database() { return m_db; }

private:
    explicit ChatArchive(sqlite::Database db);
    bool Prepare();

    sqlite::Database m_db;
    sqlite::Statement m_insert;
    sqlite::Statement m_index;
    // The search statements by their text: a window typing a search asks the same few shapes.
    std::map<std::string, sqlite::Statement, std::less<>> m_searches;
};
