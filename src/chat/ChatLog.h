// The saved chat window: the chat page's text with its script code cut out, absolute image
// paths, the capital city's stylesheet and a background colour, so logchat.htm shows the chat
// when opened alone.
#pragma once

#include <filesystem>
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

// The text of CrLfLines as the pieces it is made of, in order: each line of `text` (a view into
// it) and its "\r\n", each given to `put`.
template <class Put>
void ForEachCrLfPiece(std::string_view text, Put&& put) {
    const std::size_t n = text.size();
    // The next CR and the next LF at or after `start`, each searched again only once passed.
    std::size_t cr = text.find('\r'), lf = text.find('\n');
    std::size_t start = 0;
    while (start < n) {
        if (cr != std::string_view::npos && cr < start)
            cr = text.find('\r', start);
        if (lf != std::string_view::npos && lf < start)
            lf = text.find('\n', start);
        const std::size_t brk = cr < lf ? cr : lf;
        if (brk == std::string_view::npos) {
            put(text.substr(start));
            put(std::string_view("\r\n"));
            break;
        }
        put(text.substr(start, brk - start));
        put(std::string_view("\r\n"));
        start = brk + (text[brk] == '\r' && brk + 1 < n && text[brk + 1] == '\n' ? 2 : 1);
    }
}

// Saves a chat page as `file` (logchat.htm): rewritten, its lines written straight into the file,
// which replaces the old one only when complete. A new file is owner-only, as private
// conversations are; a replaced one keeps its rights. False, with `error` saying why, on failure.
[[nodiscard]] bool SaveChatLog(const std::filesystem::path& file, std::string_view page,
                               std::string_view capitalBase, std::string* error = nullptr);
