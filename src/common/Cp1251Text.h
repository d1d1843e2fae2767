// Game text: Windows-1251 bytes as a type of their own, so a UTF-8 std::string or literal handed
// to a boundary that expects game text does not compile instead of showing mojibake. It is made
// only from bytes said to be Windows-1251 (Text::FromBytes), from a `_gt` literal, or at the widget
// edge from a QString (common/QtText.h).
#pragma once

#include "common/Cp1251.h"

#include <compare>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>

namespace cp1251 {

class Text {
public:
    Text() = default;

    // `bytes` must already be Windows-1251: a page, a file line, or a core's result.
    [[nodiscard]] static Text FromBytes(std::string bytes) {
        Text text;
        text.m_bytes = std::move(bytes);
        return text;
    }

    [[nodiscard]] const std::string& bytes() const& { return m_bytes; }
    // A temporary hands its bytes over, so `Read(n).bytes()` never dangles.
    [[nodiscard]] std::string bytes() && { return std::move(m_bytes); }
    [[nodiscard]] bool empty() const { return m_bytes.empty(); }
    [[nodiscard]] std::size_t size() const { return m_bytes.size(); }

    // Overwrites the bytes before dropping them, for a text that held a password.
    void Wipe() noexcept;

    Text& operator+=(const Text& tail) {
        m_bytes += tail.m_bytes;
        return *this;
    }
    [[nodiscard]] friend Text operator+(Text head, const Text& tail) {
        head += tail;
        return head;
    }

    friend bool operator==(const Text&, const Text&) = default;
    friend std::strong_ordering operator<=>(const Text&, const Text&) = default;

private:
    std::string m_bytes;
};

// The bytes as they are (test failure messages).
std::ostream& operator<<(std::ostream& out, const Text& text);

}  // namespace cp1251

template <>
struct std::hash<cp1251::Text> {
    std::size_t operator()(const cp1251::Text& text) const noexcept {
        return std::hash<std::string>{}(text.bytes());
    }
};

// "Рюкзак"_gt is the game text of that UTF-8 source literal, converted at compile time.
template <cp1251::detail::Utf8Literal L>
cp1251::Text operator""_gt() {
    return cp1251::Text::FromBytes(std::string(operator""_wv<L>()));
}
