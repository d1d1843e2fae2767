// BugsReport.txt: the errors of the current run, one line each ("9:05:07 message"), rewritten
// whole on every call so the file always holds the complete list.
#pragma once

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Cp1251.h"

class ErrorLog {
public:
    using Clock = std::function<std::tm()>;

    // `onFailure` receives the message to show when the file cannot be written.
    explicit ErrorLog(std::filesystem::path file,
                      std::function<void(const std::string&)> onFailure = {}, Clock clock = {});

    // Removes the file of an earlier run; false when it exists and cannot be removed.
    bool DeleteOldReport();

    // Never throws.
    void LogError(std::string_view message) noexcept;

    [[nodiscard]] const std::vector<std::string>& Lines() const { return m_lines; }

    // Local time as hours without a leading zero, minutes and seconds: "9:05:07".
    [[nodiscard]] static std::string FormatTime(const std::tm& t);

    static constexpr std::string_view kWriteFailed = "BugRep-is сломан! ... падла!"_wv;
    static constexpr std::string_view kDeleteFailed = "BugRep-is nil";

private:
    std::filesystem::path m_file;
    std::function<void(const std::string&)> m_onFailure;
    Clock m_clock;
    std::vector<std::string> m_lines;
};
