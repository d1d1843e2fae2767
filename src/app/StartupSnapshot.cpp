/*
 * The constructor copies the text of each restored line, converts the number lines and notes the
 * first one that fails. Position turns a line into its index in kRestoreOrder, and Reaches
 * compares that index with the stop position, so the restore order decides what is reached, not
 * the line number. Values after the stop are still stored, but Text and Number hold them back.
 */
#include "app/StartupSnapshot.h"

#include "app/ConfigLines.h"
#include "app/ConfigStore.h"
#include "common/Text.h"

#include <array>
#include <stdexcept>

namespace {

using K = StartupSnapshot::Kind;

// The settings panel's lines in its table's order, then the HP timer's alarm outputs, its
// maximum and start HP, its alarm mode, and the phrase repeat minutes.
constexpr std::array kRestoreOrder{
    StartupSnapshot::RestoreLine{cfg::kClearLoginsOnClose, K::Text},
    StartupSnapshot::RestoreLine{cfg::kDontUseW2, K::Text},
    StartupSnapshot::RestoreLine{cfg::kCheckOnline, K::Text},
    StartupSnapshot::RestoreLine{cfg::kUseEscForW2, K::Text},
    StartupSnapshot::RestoreLine{cfg::kAnalyzer, K::Text},
    StartupSnapshot::RestoreLine{cfg::kHideToTray, K::Text},
    StartupSnapshot::RestoreLine{cfg::kClockOnPanel, K::Text},
    StartupSnapshot::RestoreLine{cfg::kAlarmSound, K::Text},
    StartupSnapshot::RestoreLine{cfg::kAlarmMessage, K::Text},
    StartupSnapshot::RestoreLine{cfg::kHpMaximum, K::Number},
    StartupSnapshot::RestoreLine{cfg::kHpCurrent, K::Number},
    StartupSnapshot::RestoreLine{cfg::kHpAlarm, K::Text},
    StartupSnapshot::RestoreLine{cfg::kRepeatMinutes, K::Number},
};

// The restore's own conversion: a text it cannot take (not a number, beyond 32 bits) is none.
std::optional<int> Convert(const std::string& text) {
    try {
        return text::StrToInt(text);
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    } catch (const std::out_of_range&) {
        return std::nullopt;
    }
}

}  // namespace

std::span<const StartupSnapshot::RestoreLine> StartupSnapshot::RestoreOrder() {
    return kRestoreOrder;
}

StartupSnapshot::StartupSnapshot(const std::vector<std::string>& lines)
    : m_stopPosition(kRestoreOrder.size()) {
    for (std::size_t k = 0; k < kRestoreOrder.size(); ++k) {
        const RestoreLine& row = kRestoreOrder[k];
        // Both vectors get one element per row, so an index from Position fits either. A text row
        // has no number, which does not count as a failure.
        m_text.push_back(row.line < lines.size() ? lines[row.line] : std::string());
        m_number.push_back(row.kind == K::Number ? Convert(m_text.back()) : std::nullopt);
        // Only the first failure is kept: if kHpMaximum (index 9) and kRepeatMinutes (index 12)
        // both fail, the stop stays at 9.
        if (row.kind == K::Number && !m_number.back() && !m_stopLine) {
            m_stopLine = row.line;
            m_stopPosition = k;
        }
    }
}

StartupSnapshot StartupSnapshot::Read(const ConfigStore& config) {
    // Lines outside the restore order stay empty. The loop below indexes without a check, so each
    // line in kRestoreOrder must be below cfg::kLineCount.
    std::vector<std::string> lines(cfg::kLineCount);
    for (const RestoreLine& row : kRestoreOrder)
        lines[row.line] = config.Read(row.line).bytes();
    return StartupSnapshot(lines);
}

std::size_t StartupSnapshot::Position(std::size_t point) {
    for (std::size_t k = 0; k < kRestoreOrder.size(); ++k)
        if (kRestoreOrder[k].line == point)
            return k;
    return kRestoreOrder.size();
}

bool StartupSnapshot::Reaches(std::size_t point) const {
    // With a stop at index 9, indexes 0 to 8 are reached; the stop line itself and kEnd, which
    // Position puts at 13, are not.
    return !m_stopLine || Position(point) < m_stopPosition;
}

std::string StartupSnapshot::Text(std::size_t line) const {
    const std::size_t position = Position(line);
    // The bounds check is needed besides Reaches, which is true for an unknown line when nothing
    // stopped the restore.
    return position < kRestoreOrder.size() && Reaches(line) ? m_text[position] : std::string();
}

std::optional<int> StartupSnapshot::Number(std::size_t line) const {
    const std::size_t position = Position(line);
    return position < kRestoreOrder.size() && Reaches(line) ? m_number[position] : std::nullopt;
}
