// The page text every marker of the game pages is written in: the document's root element
// serialised the way the classic desktop engine wrote it (upper-case tags, that engine's
// attribute spellings, unquoted simple values, "&amp;" in attribute values, CR LF line breaks,
// comments kept, script and style contents raw, implied TBODY present).
#pragma once

#include <string>
#include <string_view>

// `html`: a document or fragment in Windows-1251; result: its root element in legacy form,
// Windows-1251. Takes any bytes.
[[nodiscard]] std::string ToLegacyMarkup(std::string_view html);
