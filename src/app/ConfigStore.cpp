#include "app/ConfigStore.h"

#include "app/ConfigLines.h"

#include "app/ConfigBase64.h"
#include "common/Cp1251.h"
#include "common/DurableFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace fs = std::filesystem;

namespace {

// Writes `bytes` to `path` and flushes them to the disk; throws ConfigError on any failure.
void WriteFileDurably(const fs::path& path, std::string_view bytes, mode_t mode = 0600) {
    if (const durable::WriteResult r = durable::WriteFile(path, bytes, mode); !r.ok())
        throw ConfigError("I/O error " + path.string() + ": " + r.error);
}

std::string WithoutLineBreaks(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    for (char c : text)
        if (c != '\r' && c != '\n')
            line += c;
    return line;
}

// Removes a file the store made; something else under its name (a directory) is not the store's.
void RemoveTempFile(const fs::path& path) {
    std::error_code ec;
    const auto type = fs::symlink_status(path, ec).type();
    if (type != fs::file_type::not_found && type != fs::file_type::directory)
        fs::remove(path, ec);
}

}  // namespace

cp1251::Text ConfigStore::Read(std::size_t line) const {
    return line < m_lines.size() ? cp1251::Text::FromBytes(m_lines[line]) : cp1251::Text();
}

void ConfigStore::Write(std::size_t line, const cp1251::Text& text) {
    if (line < m_lines.size())
        m_lines[line] = WithoutLineBreaks(text.bytes());
}

void ConfigStore::SetLines(std::vector<std::string> lines) {
    for (auto& l : lines)
        if (l.find_first_of("\r\n") != std::string::npos)
            l = WithoutLineBreaks(l);
    m_lines = std::move(lines);
}

std::string ConfigStore::JoinPlain(const std::vector<std::string>& lines) {
    std::string plain;
    for (const auto& l : lines) {
        plain += l;
        plain += "\r\n";
    }
    return plain;
}

std::vector<std::string> ConfigStore::SplitPlain(std::string_view plain) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        if (plain[i] != '\r' && plain[i] != '\n')
            continue;
        lines.emplace_back(plain.substr(start, i - start));
        if (plain[i] == '\r' && i + 1 < plain.size() && plain[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < plain.size())
        lines.emplace_back(plain.substr(start));
    return lines;
}

ConfigStore::LoadResult ConfigStore::LoadConfig(const fs::path& dir) {
    const fs::path file = dir / "config.ex";
    // A store that was killed leaves its plain form (the logins in clear) and its unfinished new
    // file; config.ex itself is whole, its rename being atomic.
    RemoveTempFile(dir / "config.temp");
    RemoveTempFile(dir / "config.ex.new");
    const auto unreadable = [this] {
        // The lines start as a first start's; the file is kept aside at the first store.
        m_lines = DefaultConfigLines();
        m_moveAsideBeforeStore = true;
        return LoadResult::Unreadable;
    };
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        if (errno != ENOENT)
            return unreadable();
        m_lines = DefaultConfigLines();
        return LoadResult::Missing;
    }
    // A FIFO or a device would block or never end: only a regular file is opened, and without
    // waiting in case it was swapped for something else since.
    if (!S_ISREG(st.st_mode))
        return unreadable();
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return unreadable();
    std::string content;
    bool failed = ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode);
    char buffer[64 * 1024];
    while (!failed) {
        const ssize_t n = readBytes ? ssize_t(readBytes(fd, buffer, sizeof buffer))
                                    : ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            failed = true;
        if (n <= 0)
            break;
        content.append(buffer, std::size_t(n));
    }
    ::close(fd);
    if (failed)
        return unreadable();

    m_lines = SplitPlain(config_base64::Unpack(content));
    // A short file (an empty one too) holds only its first lines: the others start as the
    // defaults, so that later stores of them are kept.
    const std::vector<std::string> defaults = DefaultConfigLines();
    for (std::size_t n = m_lines.size(); n < defaults.size(); ++n)
        m_lines.push_back(defaults[n]);
    return LoadResult::Loaded;
}

namespace {

// Moves `file` to the first free name of config.ex.bad, config.ex.bad.1, ... without replacing
// anything that is there already.
bool KeepAside(const fs::path& file) {
    for (int n = 0; n < 10000; ++n) {
        fs::path bad = file;
        bad += n == 0 ? std::string(".bad") : ".bad." + std::to_string(n);
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, bad.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno == EEXIST)
            continue;
        if (errno != EINVAL && errno != ENOSYS)
            return false;
        // A file system without the no-replace rename: check, then rename.
        std::error_code ec;
        if (fs::symlink_status(bad, ec).type() != fs::file_type::not_found ||
            (ec && ec.value() != ENOENT))
            continue;
        fs::rename(file, bad, ec);
        return !ec;
    }
    return false;
}

}  // namespace

void ConfigStore::StoreConfig(const fs::path& dir) {
    const fs::path file = dir / "config.ex";
    const fs::path temp = dir / "config.temp";
    const fs::path fresh = dir / "config.ex.new";
    const std::string plain = JoinPlain(m_lines);
    try {
        WriteFileDurably(temp, plain);
        // A new file gets owner-only rights (it holds the saved logins); one that replaces a
        // readable file keeps that file's rights, but an unreadable file's are never passed on.
        mode_t mode = 0600;
        struct stat st {};
        if (!m_moveAsideBeforeStore && ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(file.c_str(), R_OK) == 0)
            mode = st.st_mode & 07777;
        WriteFileDurably(fresh, config_base64::Pack(plain), mode);
        ::chmod(fresh.c_str(), mode);
        std::error_code ec;
        if (m_moveAsideBeforeStore &&
            fs::symlink_status(file, ec).type() != fs::file_type::not_found && !KeepAside(file))
            throw ConfigError("I/O error " + file.string() +
                              ": cannot keep the unreadable file aside");
        fs::rename(fresh, file, ec);
        if (ec)
            throw ConfigError("I/O error " + file.string() + ": " + ec.message());
    } catch (...) {
        // A failed store leaves no file of its own behind (a full disk's empty one neither).
        RemoveTempFile(fresh);
        RemoveTempFile(temp);
        throw;
    }
    m_moveAsideBeforeStore = false;
    durable::SyncDirectory(dir);
    std::error_code ec;
    if (!fs::remove(temp, ec) || ec) {
        if (logError)
            logError("Ошибка I/O "_w + (dir / "config.temp").string());
    }
}

std::vector<std::string> DefaultConfigLines() {
    std::vector<std::string> lines(cfg::kLineCount);
    const std::string phrases[cfg::kPhraseCount] = {
        "Всем привет!"_w,
        "Удачи в бою!"_w,
        "Кто в хаот?"_w,
        "Ищу пару в бой."_w,
        "Спасибо за бой!"_w,
        "Вернусь через 5 минут."_w,
        "Продам вещи, пишите в приват."_w,
        "Куплю вещи, пишите в приват."_w,
        "Ищу клан."_w,
        "Всем пока!"_w,
    };
    for (int row = 0; row < cfg::kPhraseCount; ++row)
        lines[cfg::Phrase(row)] = phrases[row];
    lines[cfg::kChatColour] = "Black";
    lines[cfg::kClearLoginsOnClose] = "no";
    lines[cfg::kDontUseW2] = "no";
    lines[cfg::kCheckOnline] = "no";
    lines[cfg::kUseEscForW2] = "no";
    lines[cfg::kAnalyzer] = "3";
    lines[cfg::kHideToTray] = "no";
    lines[cfg::kHpCurrent] = "0";
    lines[cfg::kHpMaximum] = "100";
    lines[cfg::kHpAlarm] = "100%";
    lines[cfg::kRepeatMinutes] = "0";
    lines[cfg::kAlarmSound] = "ok";
    lines[cfg::kAlarmMessage] = "ok";
    lines[cfg::kClockOnPanel] = "no";
    return lines;
}

fs::path ProgramDir() {
    std::error_code ec;
    fs::path p = fs::current_path(ec);
    return ec ? fs::path(".") : p;
}
