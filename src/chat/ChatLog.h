// The saved chat window: the chat page's text with its script code cut out, absolute image
// paths, the capital city's stylesheet and a background colour, so logchat.htm shows the chat
// when opened alone.
#pragma once

#include <string>
#include <string_view>

inline constexpr std::string_view kChatLogFile = "logchat.htm";

// The eight rewrite steps on a page text that holds "<SCRIPT"; any other text comes back
// unchanged. Every step is one pass over the text. `capitalBase` ends with "/".
// A page without "<HEAD>" gets the stylesheet link at its very beginning, as a page without
// "<BODY>" gets its body tag there. The script holding "top.rld" is cut through the first
// "</SCRIPT>" after it; with none after it nothing is cut.
[[nodiscard]] std::string RewriteChatLog(std::string_view page, std::string_view capitalBase);

// The text as the file holds it: every line (ended by CR LF, CR or LF, or by the end of the
// text) followed by CR LF.
[[nodiscard]] std::string CrLfLines(std::string_view text);
