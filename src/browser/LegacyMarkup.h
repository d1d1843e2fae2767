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

// Markup of an outside site cut down to what an avatar needs, before it goes into a page of the
// game's origin: the body's content as a browser parses it, in legacy form, keeping only the
// elements IMG A B I U FONT BR CENTER P SPAN DIV TABLE TBODY TR TD, the attributes src href
// width height alt title border align vAlign color size bgColor colSpan rowSpan cellSpacing
// cellPadding, and addresses that are http, https or relative. Scripts, styles, frames,
// plug-ins, forms, head elements, SVG, MathML and comments go with their content; any other
// element goes and leaves its content. Tables keep the TABLE > TBODY > TR > TD shape (a head or
// foot becomes a body, a header cell a cell). Windows-1251 both ways; takes any bytes.
[[nodiscard]] std::string SanitizeOutsideMarkup(std::string_view html);
