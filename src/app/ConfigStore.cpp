#include "app/ConfigStore.h"

#include "app/ConfigLines.h"

#include "app/Base64Unit.h"
#include "common/Cp1251.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Writes `bytes` to `path` and flushes them to the disk; throws ConfigError on any failure.
void WriteFileDurably(const fs::path& path, std::string_view bytes, mode_t mode = 0600) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        throw ConfigError("I/O error " + path.string() + ": " + std::strerror(errno));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int err = n < 0 ? errno : ENOSPC;
            ::close(fd);
            throw ConfigError("I/O error " + path.string() + ": " + std::strerror(err));
        }
        done += std::size_t(n);
    }
    if (::fsync(fd) != 0 && errno != EINVAL) {
        const int err = errno;
        ::close(fd);
        throw ConfigError("I/O error " + path.string() + ": " + std::strerror(err));
    }
    if (::close(fd) != 0)
        throw ConfigError("I/O error " + path.string() + ": " + std::strerror(errno));
}

void SyncDirectory(const fs::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::string ConfigStore::Read(std::size_t line) const {
    return line < m_lines.size() ? m_lines[line] : std::string();
}

void ConfigStore::Write(std::size_t line, std::string_view text) {
    if (line < m_lines.size())
        m_lines[line] = std::string(text);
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
    std::error_code ec;
    if (!fs::exists(file, ec) && !ec) {
        m_lines = DefaultConfigLines();
        return LoadResult::Missing;
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    if (in)
        content << in.rdbuf();
    if (!in || in.bad() || !fs::is_regular_file(file, ec)) {
        m_moveAsideBeforeStore = true;
        return LoadResult::Unreadable;
    }
    m_lines = SplitPlain(base64unit::Unpack(content.str()));
    return LoadResult::Loaded;
}

void ConfigStore::StoreConfig(const fs::path& dir) {
    const fs::path file = dir / "config.ex";
    const fs::path temp = dir / "config.temp";
    const fs::path fresh = dir / "config.ex.new";
    const std::string plain = JoinPlain(m_lines);

    WriteFileDurably(temp, plain);
    // A new file gets owner-only rights (it holds the saved logins); a replaced one keeps its own.
    mode_t mode = 0600;
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0)
        mode = st.st_mode & 07777;
    try {
        WriteFileDurably(fresh, base64unit::Pack(plain), mode);
        ::chmod(fresh.c_str(), mode);
    } catch (...) {
        std::error_code ec;
        fs::remove(fresh, ec);
        fs::remove(temp, ec);
        throw;
    }
    std::error_code ec;
    if (m_moveAsideBeforeStore && fs::exists(file, ec)) {
        fs::rename(file, dir / "config.ex.bad", ec);
        if (ec) {
            fs::remove(fresh, ec);
            fs::remove(temp, ec);
            throw ConfigError("I/O error " + file.string() +
                              ": cannot keep the unreadable file aside");
        }
    }
    fs::rename(fresh, file, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(fresh, ignored);
        fs::remove(temp, ignored);
        throw ConfigError("I/O error " + file.string() + ": " + ec.message());
    }
    m_moveAsideBeforeStore = false;
    SyncDirectory(dir);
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
