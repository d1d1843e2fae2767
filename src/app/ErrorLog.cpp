/*
 * Stamps each message with the time, adds it to m_lines and writes the whole list out again. A
 * failure on the way ends in the m_onFailure callback, not in an exception to the caller.
 */
#include "app/ErrorLog.h"

#include "common/Cp1251.h"

#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <ios>

ErrorLog::ErrorLog(std::filesystem::path file, std::function<void(const std::string&)> onFailure,
                   Clock clock)
    : m_file(std::move(file)), m_onFailure(std::move(onFailure)), m_clock(std::move(clock)) {
    if (!m_clock) {
        m_clock = [] {
            const std::time_t now = std::time(nullptr);
            std::tm t{};
            localtime_r(&now, &t);
            return t;
        };
    }
}

bool ErrorLog::DeleteOldReport() {
    // Removing a file that is not there sets no error, so a first run counts as success too.
    std::error_code ec;
    std::filesystem::remove(m_file, ec);
    return !ec;
}

std::string ErrorLog::FormatTime(const std::tm& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
    return buf;
}

void ErrorLog::LogError(std::string_view message) noexcept {
    try {
        // Kept before the file is opened: a message whose write fails still reaches the file with
        // the next successful call.
        m_lines.push_back(FormatTime(m_clock()) + " " + std::string(message));
        std::string all;
        for (const auto& l : m_lines)
            all += l + "\r\n";
        // Owner-only when new: the lines hold addresses with logins. A file that is there keeps
        // its rights.
        const int fd = ::open(m_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        FILE* out = fd < 0 ? nullptr : ::fdopen(fd, "wb");
        if (!out) {
            if (fd >= 0)
                ::close(fd);
            throw std::ios_base::failure("open");
        }
        const bool written = std::fwrite(all.data(), 1, all.size(), out) == all.size();
        // fclose comes first in the condition so that it runs even after a short write. It also
        // flushes the buffer, so a full disk may show up only here.
        if (std::fclose(out) != 0 || !written)
            throw std::ios_base::failure("write");
    } catch (...) {
        // The callback may throw as well; leaving a noexcept function that way would end the
        // program.
        try {
            if (m_onFailure)
                m_onFailure(std::string(kWriteFailed));
        } catch (...) {
        }
    }
}
