// The numbered configuration lines and their file config.ex (Base64 of the plain lines).
#pragma once

#include "common/Cp1251Text.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ConfigStore {
public:
    static constexpr std::size_t kStartLines = 50;
    enum class LoadResult { Loaded, Missing, Unreadable };

    ConfigStore() : m_lines(kStartLines) {}

    // Past the end: reading gives the empty text, writing changes nothing. A line never holds
    // CR or LF (a pasted break would shift every later line in the file): writing removes them.
    // Lines(), SetLines() and the plain form are the file's bytes, for the codec.
    [[nodiscard]] cp1251::Text Read(std::size_t line) const;
    void Write(std::size_t line, const cp1251::Text& text);
    [[nodiscard]] std::size_t Size() const { return m_lines.size(); }
    [[nodiscard]] const std::vector<std::string>& Lines() const { return m_lines; }
    void SetLines(std::vector<std::string> lines);

    // Replaces the lines with those of dir/config.ex; lines past the end of a short file start as
    // the defaults. A missing file gives the default configuration. An unreadable one (not a
    // regular file, or any read error) gives the defaults too and is moved aside at the first
    // store to the first free name of config.ex.bad, config.ex.bad.1, ..., so it is never
    // overwritten. What a store killed half-way leaves (config.temp, config.ex.new) is removed.
    LoadResult LoadConfig(const std::filesystem::path& dir);

    // Reads from the open config.ex as ::read does (unset: ::read). Tests put a failing disk here.
    std::function<long(int fd, char* buffer, std::size_t size)> readBytes;

    // Writes dir/config.temp (plain), packs it into dir/config.ex through a new file that
    // replaces the old one only when complete, then removes config.temp. Throws ConfigError
    // when config.ex cannot be written; the old file then stays.
    void StoreConfig(const std::filesystem::path& dir);

    // Receives the message of a failure that does not stop the store (config.temp left behind).
    std::function<void(const std::string&)> logError;

    // Plain form: each line followed by CR LF; reading back splits at CR LF, CR or LF, and text
    // after the last break is one more line.
    [[nodiscard]] static std::string JoinPlain(const std::vector<std::string>& lines);
    [[nodiscard]] static std::vector<std::string> SplitPlain(std::string_view plain);

private:
    std::vector<std::string> m_lines;
    bool m_moveAsideBeforeStore = false;
};

// The configuration a first start begins with: lines 0 to 76, numbers in 69, 70 and 73.
[[nodiscard]] std::vector<std::string> DefaultConfigLines();

// The process's current directory: where every file of the program lives.
[[nodiscard]] std::filesystem::path ProgramDir();
