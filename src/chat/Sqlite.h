// A small owner of an SQLite connection and its prepared statements (the C library as Debian
// ships it). Qt-free; errors come back as values, never as exceptions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace sqlite {

class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, std::string_view sql);
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    [[nodiscard]] bool Ok() const { return m_stmt != nullptr; }
    // Binds are 1-based, as in SQL; a text is copied.
    void Bind(int index, std::string_view text);
    void Bind(int index, std::int64_t value);
    // The next row (true), or done / failed (false; Failed() tells which).
    bool Step();
    [[nodiscard]] bool Failed() const { return m_failed; }
    // Back to before the first row, bindings cleared.
    void Reset();
    [[nodiscard]] std::int64_t Int(int column) const;
    [[nodiscard]] std::string Text(int column) const;

private:
    sqlite3_stmt* m_stmt = nullptr;
    bool m_failed = false;
};

class Database {
public:
    Database() = default;
    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    // Opens (and creates) the file; false with Error() set when that fails.
    bool Open(const std::string& path);
    void Close();
    [[nodiscard]] bool IsOpen() const { return m_db != nullptr; }
    // Runs statements without results; false with Error() set on the first that fails.
    bool Exec(std::string_view sql);
    [[nodiscard]] Statement Prepare(std::string_view sql) const;
    [[nodiscard]] std::int64_t LastInsertId() const;
    [[nodiscard]] int Changes() const;
    // The library's last error message on this connection.
    [[nodiscard]] std::string Error() const;
    // The last result code (SQLITE_NOTADB, SQLITE_CORRUPT...).
    [[nodiscard]] int ErrorCode() const;

private:
    sqlite3* m_db = nullptr;
    std::string m_openError;
};

}  // namespace sqlite
