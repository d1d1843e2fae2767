// The configuration as the start-up restore reads it, taken once before anything is restored:
// what each line it restores holds, and where the restore ends. The restore reads its lines in
// one order and converts the number lines strictly; the first one that is not a number ends the
// restore there, so nothing from that line on is restored. Qt-free.
#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

class ConfigStore;

class StartupSnapshot {
public:
    // How a line the restore reads is taken.
    enum class Kind { Text, Number };
    struct RestoreLine {
        std::size_t line;
        Kind kind;
    };
    // A point of the restore after its last line: reached when the restore runs to its end.
    static constexpr std::size_t kEnd = std::numeric_limits<std::size_t>::max();

    // The lines the restore reads, in the order it reads them.
    [[nodiscard]] static std::span<const RestoreLine> RestoreOrder();

    // `lines` as the configuration holds them (a line past the end is the empty text).
    explicit StartupSnapshot(const std::vector<std::string>& lines);
    [[nodiscard]] static StartupSnapshot Read(const ConfigStore& config);

    // Whether the restore gets to `point` (a line of RestoreOrder, or kEnd) and, for a number
    // line, converts it: no number line before it, nor the line itself, fails. A line that is
    // not in the order counts as kEnd.
    [[nodiscard]] bool Reaches(std::size_t point) const;
    // The number line that ends the restore; none when it runs to its end.
    [[nodiscard]] std::optional<std::size_t> StopLine() const { return m_stopLine; }
    // Where `point` stands in the restore (kEnd and unknown lines after every line).
    [[nodiscard]] static std::size_t Position(std::size_t point);

    // What the restore takes from a line: nothing (empty, false, none) for one it does not get to.
    [[nodiscard]] std::string Text(std::size_t line) const;
    [[nodiscard]] bool Ok(std::size_t line) const { return Text(line) == "ok"; }
    // The converted number of a number line it gets to.
    [[nodiscard]] std::optional<int> Number(std::size_t line) const;

private:
    std::vector<std::string> m_text;  // by position in RestoreOrder
    std::vector<std::optional<int>> m_number;
    std::optional<std::size_t> m_stopLine;
    std::size_t m_stopPosition;  // of the stop line
};
