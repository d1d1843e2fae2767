#include "app/ErrorLog.h"

#include "common/Cp1251.h"

#include <cstdio>
#include <fstream>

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
        m_lines.push_back(FormatTime(m_clock()) + " " + std::string(message));
        std::string all;
        for (const auto& l : m_lines)
            all += l + "\r\n";
        std::ofstream out(m_file, std::ios::binary | std::ios::trunc);
        out << all;
        out.flush();
        if (!out)
            throw std::ios_base::failure("write");
    } catch (...) {
        try {
            if (m_onFailure)
                m_onFailure(std::string(kWriteFailed));
        } catch (...) {
        }
    }
}
