/*
 * Wraps an SQLite connection and its prepared statements in move-only owners that release their
 * handles on destruction. A Database prepares a Statement, whose caller binds values, steps until
 * false, asks Failed() whether that was the end or an error, and resets it for reuse. A missing
 * handle is tolerated throughout: calls do nothing or give false, zero or empty text.
 */
#include "chat/Sqlite.h"

#include <sqlite3.h>

#include <utility>

namespace sqlite {

// The length is passed, so the SQL need not end in a null byte. Only the first statement in the
// text is compiled; blank SQL succeeds but yields no handle, so Ok() is false.
Statement::Statement(sqlite3* db, std::string_view sql) {
    if (db == nullptr || sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &m_stmt,
                                            nullptr) != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

Statement::Statement(Statement&& other) noexcept
    : m_stmt(std::exchange(other.m_stmt, nullptr)), m_failed(other.m_failed) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        // Frees the statement held so far before taking the other; without the self check, a
        // self-move would keep a finalized handle.
        sqlite3_finalize(m_stmt);
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_failed = other.m_failed;
    }
    return *this;
}

Statement::~Statement() {
    sqlite3_finalize(m_stmt);
}

// Bind before the first Step or after Reset, as SQLite refuses binds on a running statement. A
// view with null data binds NULL, not empty text.
void Statement::Bind(int index, std::string_view text) {
    if (m_stmt)
        sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
}

void Statement::Bind(int index, std::int64_t value) {
    if (m_stmt)
        sqlite3_bind_int64(m_stmt, index, value);
}

bool Statement::Step() {
    if (!m_stmt) {
        // A statement that did not compile counts as failed, so a step loop followed by Failed()
        // also catches bad SQL.
        m_failed = true;
        return false;
    }
    const int rc = sqlite3_step(m_stmt);
    m_failed = rc != SQLITE_ROW && rc != SQLITE_DONE;
    return rc == SQLITE_ROW;
}

void Statement::Reset() {
    if (!m_stmt)
        return;
    sqlite3_reset(m_stmt);
    // sqlite3_reset keeps the bound values; once cleared, a parameter not bound again is NULL.
    sqlite3_clear_bindings(m_stmt);
    m_failed = false;
}

std::int64_t Statement::Int(int column) const {
    return m_stmt ? sqlite3_column_int64(m_stmt, column) : 0;
}

std::string Statement::Text(int column) const {
    if (!m_stmt)
        return {};
    const auto* p = sqlite3_column_text(m_stmt, column);
    // Asked after the text call, which may convert the value to UTF-8 and change its length.
    // Copying by length keeps embedded null bytes.
    const int n = sqlite3_column_bytes(m_stmt, column);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n))
             : std::string();
}

Database::Database(Database&& other) noexcept : m_db(std::exchange(other.m_db, nullptr)) {}

Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        Close();
        m_db = std::exchange(other.m_db, nullptr);
    }
    return *this;
}

Database::~Database() {
    Close();
}

bool Database::Open(const std::string& path) {
    Close();
    m_openError.clear();
    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a handle even on failure; its message must be copied before
        // the close frees it. Without one, the result code supplies the text.
        m_openError = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        return false;
    }
    m_db = db;
    return true;
}

void Database::Close() {
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}

bool Database::Exec(std::string_view sql) {
    if (!m_db)
        return false;
    // The copy adds the null terminator that sqlite3_exec needs. Statements before a failing one
    // keep their effect unless a transaction is rolled back.
    return sqlite3_exec(m_db, std::string(sql).c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

Statement Database::Prepare(std::string_view sql) const {
    return Statement(m_db, sql);
}

std::int64_t Database::LastInsertId() const {
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

int Database::Changes() const {
    return m_db ? sqlite3_changes(m_db) : 0;
}

std::string Database::Error() const {
    return m_db ? sqlite3_errmsg(m_db) : m_openError;
}

int Database::ErrorCode() const {
    return m_db ? sqlite3_errcode(m_db) : SQLITE_CANTOPEN;
}

}  // namespace sqlite
