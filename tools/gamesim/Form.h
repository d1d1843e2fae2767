// Query strings and form bodies as the game reads them: "&"-separated pairs, "+" for a blank,
// percent escapes of Windows-1251 bytes. Decoded values are UTF-8.
#pragma once

#include "common/Text.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gamesim {

struct Param {
    std::string key;    // decoded, UTF-8
    std::string value;  // decoded, UTF-8; empty for a bare key such as a cache-busting number
};

// Splits and decodes; empty pieces ("a=1&&b=2") are skipped.
[[nodiscard]] std::vector<Param> ParseForm(std::string_view raw);
// The whole text decoded ("+" → blank, %XX → byte) and read as Windows-1251.
[[nodiscard]] std::string DecodeForm(std::string_view raw);
// Raw bytes read as Windows-1251, escapes left as they are (what arrived, in UTF-8).
[[nodiscard]] std::string RawToUtf8(std::string_view raw);

class Params {
public:
    Params() = default;
    explicit Params(std::vector<Param> list) : m_list(std::move(list)) {}
    void Append(const std::vector<Param>& more) {
        m_list.insert(m_list.end(), more.begin(), more.end());
    }

    [[nodiscard]] bool Has(std::string_view key) const;
    // The first value of key; empty when absent.
    [[nodiscard]] std::string Get(std::string_view key) const;
    // The number of the first key "<prefix><digits>" ("level102" → 102).
    [[nodiscard]] std::optional<int> NumberedKey(std::string_view prefix) const;
    [[nodiscard]] const std::vector<Param>& List() const { return m_list; }

private:
    std::vector<Param> m_list;
};

// A whole text of decimal digits (an optional "-" first) as a number; `fallback` for anything else.
[[nodiscard]] long long WholeNumber(std::string_view s, long long fallback);

// Text for HTML content and double-quoted attribute values.
using text::HtmlEscape;
// A UTF-8 text as a percent-encoded Windows-1251 URL part.
[[nodiscard]] std::string UrlPart(std::string_view utf8);

}  // namespace gamesim
