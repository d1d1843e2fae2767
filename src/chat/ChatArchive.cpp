/*
 * Keeps a searchable log of chat lines in an SQLite file and can render found lines as an HTML
 * page. Open sets up the schema and the two insert statements before it hands the archive out, and
 * Store and Search rely on both. Store writes a batch in one transaction, putting each new line
 * into the lines table and into a full-text index under the same id, which Search uses to join the
 * two. Names and texts arrive from the chat in Windows-1251 and are stored as UTF-8; search
 * results stay UTF-8 until ArchiveExportPage converts the finished page back.
 */
#include "chat/ChatArchive.h"

#include "common/Cp1251.h"
#include "common/Text.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>
#include <cctype>

#include <cstdio>
#include <map>
#include <system_error>
#include <utility>

namespace {

// The UNIQUE key decides what counts as the same line, and Store leans on it to drop repeats. The
// full-text table keeps no copy of the text (content='lines'), and no trigger fills it, so whoever
// inserts into lines must add the index row too. The closing count makes set-up read stored data,
// so some kinds of damage show up at opening.
constexpr std::string_view kSchema = R"(
PRAGMA journal_mode=WAL;
PRAGMA synchronous=NORMAL;
PRAGMA busy_timeout=2000;
CREATE TABLE IF NOT EXISTS lines(
    id INTEGER PRIMARY KEY,
    owner TEXT NOT NULL,
    room TEXT NOT NULL,
    at INTEGER NOT NULL,
    sender TEXT NOT NULL,
    colour TEXT NOT NULL,
    text TEXT NOT NULL,
    private INTEGER NOT NULL,
    mine INTEGER NOT NULL,
    UNIQUE(owner, room, at, sender, text));
CREATE INDEX IF NOT EXISTS lines_mine ON lines(owner, id) WHERE mine = 1;
CREATE VIRTUAL TABLE IF NOT EXISTS lines_fts USING fts5(
    sender, text, content='lines', content_rowid='id',
    tokenize='unicode61 remove_diacritics 0');
SELECT count(*) FROM lines;
)";

// Works on single bytes without the locale: capitals lie 0x20 below their small letters (0xC0
// becomes 0xE0), except 0xA8, whose small form 0xB8 is only 0x10 away.
std::string LowerCp1251(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDF))
            c = static_cast<char>(u + 0x20);
        else if (u == 0xA8)
            c = static_cast<char>(0xB8);
    }
    return out;
}

// Store and Search must both go through this key, or lines saved under one spelling of the name's
// case would not be found under another. Lowering comes first because it expects one byte per
// letter.
std::string OwnerKey(std::string_view owner) {
    return cp1251::ToUtf8(LowerCp1251(owner));
}

// The first free name of "<file>.bad", "<file>.bad.1", …
std::filesystem::path FreeBadName(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::path bad = file;
    bad += ".bad";
    // exists() follows links and is false for a dangling one, hence the second test. With the
    // error code passed, a failing check ends the search instead of throwing.
    for (int k = 1; std::filesystem::exists(bad, ec) || std::filesystem::is_symlink(bad, ec); ++k) {
        bad = file;
        bad += ".bad." + std::to_string(k);
    }
    return bad;
}

// A missing file is made owner-only; the database's journal files take its rights.
void MakeOwnerOnly(const std::filesystem::path& file) {
    // O_EXCL makes the call fail on an existing file, which keeps its content and rights. Failure
    // is ignored here because opening the database comes next and reports its own error.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

bool SetUp(sqlite::Database& db) {
    return db.Exec(kSchema);
}

// A quoted FTS5 string of the word, its own quotes doubled.
std::string Quoted(std::string_view word) {
    // Inside quotes FTS5 reads operators such as AND or * as plain text. For example, a"b becomes
    // "a""b".
    std::string q = "\"";
    for (const char c : word) {
        if (c == '"')
            q += '"';
        q += c;
    }
    return q + "\"";
}

std::vector<std::string> Words(std::string_view s) {
    std::vector<std::string> words;
    std::string w;
    for (const char c : s) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (!w.empty())
                words.push_back(std::move(w));
            // A moved-from string has an unspecified value, so it is cleared before the next word
            // is gathered.
            w.clear();
        } else {
            w += c;
        }
    }
    if (!w.empty())
        words.push_back(std::move(w));
    return words;
}

// A word the tokenizer keeps something of: a letter or digit (any byte of a multi-byte
// character counts as one).
bool HasToken(std::string_view w) {
    for (const char c : w) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80 || std::isalnum(u))
            return true;
    }
    return false;
}

}  // namespace

ChatArchive::ChatArchive(sqlite::Database db) : m_db(std::move(db)) {}

// Kept apart from the constructor so that a failure can be returned. OR IGNORE turns a clash with
// the UNIQUE key into a skipped row rather than an error.
bool ChatArchive::Prepare() {
    m_insert = m_db.Prepare(
        "INSERT OR IGNORE INTO lines(owner, room, at, sender, colour, text, private, mine) "
        "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    m_index = m_db.Prepare("INSERT INTO lines_fts(rowid, sender, text) VALUES(?1, ?2, ?3)");
    return m_insert.Ok() && m_index.Ok();
}

// A null archive means there is no log at all; a problem text may also come with a working
// archive, when the old file was set aside. If the file cannot be renamed, no second attempt is
// made and it stays where it was.
ChatArchive::Opened ChatArchive::Open(const std::filesystem::path& file) {
    Opened result;
    const auto tryOpen = [&](std::string& why) -> std::unique_ptr<ChatArchive> {
        MakeOwnerOnly(file);
        sqlite::Database db;
        if (!db.Open(file.string())) {
            why = db.Error();
            return nullptr;
        }
        if (!SetUp(db)) {
            why = db.Error();
            return nullptr;
        }
        std::unique_ptr<ChatArchive> archive(new ChatArchive(std::move(db)));
        if (!archive->Prepare()) {
            // The connection has been moved into the archive, so the error is read there and not
            // from db.
            why = archive->m_db.Error();
            return nullptr;
        }
        return archive;
    };
    std::string why;
    if ((result.archive = tryOpen(why)))
        return result;
    // Not a database we can use: kept aside, never overwritten, and a new one started.
    std::error_code ec;
    const std::filesystem::path bad = FreeBadName(file);
    std::filesystem::rename(file, bad, ec);
    if (ec) {
        result.problem = "Журнал чата: " + file.filename().string() + " не открылся (" + why +
                         ") и не отложен: " + ec.message();
        return result;
    }
    // The WAL may hold committed changes not yet in the main file, so it follows the database
    // under the matching name: x.bad needs x.bad-wal. Left behind, it would sit beside the new
    // database under that one's WAL name. The shm file is only an index of the WAL and can be
    // rebuilt.
    std::filesystem::path wal = file, badWal = bad, shm = file;
    wal += "-wal";
    badWal += "-wal";
    shm += "-shm";
    if (std::filesystem::exists(wal, ec))
        std::filesystem::rename(wal, badWal, ec);
    std::filesystem::remove(shm, ec);
    std::string again;
    result.archive = tryOpen(again);
    result.problem = "Журнал чата: " + file.filename().string() + " не открылся (" + why +
                     "), отложен как " + bad.filename().string();
    if (!result.archive)
        result.problem += "; новый не создан (" + again + ")";
    return result;
}

// Accepts hours and minutes with optional seconds, one or two digits each, so 9:05 and 21:07:33
// both pass. Anything else, including empty text, "12" or "12:", gives now.
std::int64_t ChatArchive::LineMoment(std::string_view time, std::time_t now) {
    int part[3] = {0, 0, 0};
    int parts = 0;
    std::size_t digits = 0;
    for (const char c : time) {
        if (c >= '0' && c <= '9') {
            if (parts == 3 || ++digits > 2)
                return now;
            part[parts] = part[parts] * 10 + (c - '0');
        } else if (c == ':' && digits > 0 && parts < 2) {
            ++parts;
            digits = 0;
        } else {
            return now;
        }
    }
    if (digits == 0 || parts < 1 || part[0] > 23 || part[1] > 59 || part[2] > 59)
        return now;
    std::tm tm{};
    localtime_r(&now, &tm);
    tm.tm_hour = part[0];
    tm.tm_min = part[1];
    tm.tm_sec = part[2];
    // Minus one lets mktime work out whether summer time holds on that date.
    tm.tm_isdst = -1;
    std::time_t at = std::mktime(&tm);
    // A time still to come (a minute's grace for clocks apart) was yesterday's.
    if (at > now + 60) {
        // At 00:01 a line marked 23:59 lands almost a day ahead and is moved back. Stepping the
        // calendar day keeps the clock time across a summer time change, and mktime turns day 0
        // into the last day of the month before.
        tm.tm_mday -= 1;
        tm.tm_isdst = -1;
        at = std::mktime(&tm);
    }
    return at;
}

// Returns just the records not stored before, in their given order. The batch is kept whole or not
// at all, so an empty result means nothing new or a failure.
std::vector<ChatRecord> ChatArchive::Store(std::string_view owner, std::string_view room,
                                           const std::vector<ChatRecord>& records,
                                           std::time_t now) {
    std::vector<ChatRecord> fresh;
    // IMMEDIATE takes the write lock at the start, so a busy database is noticed before any
    // insert.
    if (records.empty() || !m_db.Exec("BEGIN IMMEDIATE"))
        return fresh;
    const std::string ownerKey = OwnerKey(owner);
    const std::string roomText = cp1251::ToUtf8(room);
    std::map<std::string, std::int64_t, std::less<>> moments;
    bool ok = true;
    for (const ChatRecord& r : records) {
        auto moment = moments.find(r.time);
        if (moment == moments.end())
            moment = moments.emplace(r.time, LineMoment(r.time, now)).first;
        const std::string sender = cp1251::ToUtf8(r.sender);
        const std::string text = cp1251::ToUtf8(r.text);
        // A private line is the owner's own when it was addressed to them or written by them;
        // public lines never count.
        const bool mine = r.isPrivate && (r.toMe || SameCharacter(r.sender, owner));
        m_insert.Reset();
        m_insert.Bind(1, ownerKey);
        m_insert.Bind(2, roomText);
        m_insert.Bind(3, moment->second);
        m_insert.Bind(4, sender);
        m_insert.Bind(5, cp1251::ToUtf8(r.colour));
        m_insert.Bind(6, text);
        m_insert.Bind(7, std::int64_t{r.isPrivate});
        m_insert.Bind(8, std::int64_t{mine});
        m_insert.Step();
        if (m_insert.Failed()) {
            ok = false;
            break;
        }
        // Must be checked before the index insert, which would change both this count and the last
        // row id.
        if (m_db.Changes() != 1)
            continue;  // shown before
        m_index.Reset();
        m_index.Bind(1, m_db.LastInsertId());
        m_index.Bind(2, sender);
        m_index.Bind(3, text);
        m_index.Step();
        if (m_index.Failed()) {
            ok = false;
            break;
        }
        fresh.push_back(r);
    }
    // Neither statement may still be running when the transaction ends, since a pending write
    // makes COMMIT fail.
    m_insert.Reset();
    m_index.Reset();
    if (!ok || !m_db.Exec("COMMIT")) {
        m_db.Exec("ROLLBACK");
        fresh.clear();
    }
    return fresh;
}

// Words may stand anywhere in the text, each matching as a prefix, while the sender's words form
// one phrase whose last word is a prefix. Words "red fo" with sender "Big Bo" give text : "red" *
// AND text : "fo" * AND sender : "Big Bo" *. Input is not converted, so it must already be UTF-8.
// An empty result means no text filter.
std::string ChatArchive::MatchExpression(std::string_view words, std::string_view sender) {
    std::string match;
    for (const std::string& w : Words(words)) {
        if (!HasToken(w))
            continue;
        if (!match.empty())
            match += " AND ";
        match += "text : " + Quoted(w) + " *";
    }
    std::string name;
    for (const std::string& w : Words(sender))
        if (HasToken(w))
            name += (name.empty() ? "" : " ") + w;
    if (!name.empty()) {
        if (!match.empty())
            match += " AND ";
        match += "sender : " + Quoted(name) + " *";
    }
    return match;
}

// Returns the newest lines first; passing the smallest id of one page as beforeId fetches the
// next. Parameter numbers are the same in both query forms, and ?1 = ?1 keeps the first in use
// when there is nothing to match.
std::vector<ArchivedLine> ChatArchive::Search(std::string_view owner, const ArchiveQuery& q) {
    const std::string match = MatchExpression(q.words, q.sender);
    std::string sql;
    if (!match.empty())
        sql =
            "SELECT l.id, l.at, l.room, l.sender, l.colour, l.text, l.private, l.mine "
            "FROM lines_fts JOIN lines l ON l.id = lines_fts.rowid "
            "WHERE lines_fts MATCH ?1 AND lines_fts.rowid < ?2 AND l.owner = ?3";
    else
        sql =
            "SELECT l.id, l.at, l.room, l.sender, l.colour, l.text, l.private, l.mine "
            "FROM lines l WHERE ?1 = ?1 AND l.id < ?2 AND l.owner = ?3";
    // Zero means no bound; otherwise both ends are inclusive. A bind below must go with the same
    // condition as its clause.
    if (q.from != 0)
        sql += " AND l.at >= ?4";
    if (q.to != 0)
        sql += " AND l.at <= ?5";
    if (q.onlyMine)
        sql += " AND l.mine = 1";
    sql +=
        match.empty() ? " ORDER BY l.id DESC LIMIT ?6" : " ORDER BY lines_fts.rowid DESC LIMIT ?6";
    // The SQL text holds no user values, only the choice of clauses, so it serves as the cache key
    // and at most 16 statements build up.
    auto cached = m_searches.find(sql);
    if (cached == m_searches.end())
        cached = m_searches.emplace(sql, m_db.Prepare(sql)).first;
    sqlite::Statement& st = cached->second;
    st.Reset();
    st.Bind(1, match);
    st.Bind(2, q.beforeId > 0 ? q.beforeId : INT64_MAX);
    st.Bind(3, OwnerKey(owner));
    if (q.from != 0)
        st.Bind(4, q.from);
    if (q.to != 0)
        st.Bind(5, q.to);
    st.Bind(6, std::int64_t{q.limit > 0 ? q.limit : 200});
    std::vector<ArchivedLine> out;
    while (st.Step())
        out.push_back({st.Int(0), st.Int(1), st.Text(2), st.Text(3), st.Text(4), st.Text(5),
                       st.Int(6) != 0, st.Int(7) != 0});
    st.Reset();  // no read left open on the file
    return out;
}

// Gives the name as OwnerKey lowered it, not as first written; empty when nothing is stored.
std::string ChatArchive::LastOwner() {
    sqlite::Statement st = m_db.Prepare("SELECT owner FROM lines ORDER BY id DESC LIMIT 1");
    return st.Step() ? cp1251::FromUtf8(st.Text(0)) : std::string();
}

namespace {

// One line of the exported page: the markup characters as entities, line breaks as spaces.
std::string Escaped(std::string_view utf8) {
    std::string oneLine(utf8);
    for (char& c : oneLine)
        if (c == '\r' || c == '\n')
            c = ' ';
    return text::HtmlEscape(oneLine);
}

// A colour name of letters only goes into the attribute; anything else is left out.
bool PlainColour(std::string_view c) {
    // Digits and # pass as well as letters, up to 32 characters. A quote or bracket is refused
    // because the colour is written into the attribute unescaped.
    if (c.empty() || c.size() > 32)
        return false;
    for (const char ch : c)
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '#')
            return false;
    return true;
}

}  // namespace

// Lines appear in the order given, with times in the local zone.
std::string ArchiveExportPage(const std::vector<ArchivedLine>& lines) {
    std::string utf8 =
        "<HTML><HEAD><META http-equiv=Content-Type content=\"text/html; charset=windows-1251\">"
        "<TITLE>Журнал чата</TITLE></HEAD>\r\n<body bgcolor=#f2f0f0>\r\n";
    for (const ArchivedLine& l : lines) {
        const std::time_t at = static_cast<std::time_t>(l.at);
        std::tm tm{};
        localtime_r(&at, &tm);
        char when[64];
        std::snprintf(when, sizeof when, "%02d.%02d.%04d %02d:%02d", tm.tm_mday, tm.tm_mon + 1,
                      tm.tm_year + 1900, tm.tm_hour, tm.tm_min);
        utf8 += "<font class=date>" + std::string(when) + "</font> ";
        if (!l.room.empty())
            utf8 += "<i>" + Escaped(l.room) + "</i> ";
        utf8 += "[" + Escaped(l.sender) + "] ";
        if (PlainColour(l.colour))
            utf8 += "<font color=\"" + l.colour + "\">" + Escaped(l.text) + "</font><BR>\r\n";
        else
            utf8 += Escaped(l.text) + "<BR>\r\n";
    }
    utf8 += "</body></HTML>\r\n";
    // Converted last, so that the bytes agree with the charset the page declares.
    return cp1251::FromUtf8(utf8);
}
