// The chat log rewrite done the slow, literal way: 1-based positions, "while it contains the
// pattern, change the first", one Delete/Insert per change. Only for comparing results with the
// one-pass rewrite.
#pragma once

#include "support/LiteralText.h"

#include <string>

namespace chatref {

using literal::Delete;
using literal::Insert;
using literal::Pos;

inline std::string RewriteChatLog(std::string t, const std::string& cap) {
    if (Pos("<SCRIPT", t) == 0)
        return t;
    // 1
    if (Pos("<font", t) > Pos("<SCRIPT", t))
        Delete(t, Pos("<SCRIPT", t), Pos("<font", t) - Pos("<SCRIPT", t));
    // 2 (no "<HEAD>": at the beginning)
    const std::string link =
        "<link rel=stylesheet type=\"text/css\" href=\"" + cap + "i/main.css\">";
    Insert(link, t, Pos("<HEAD>", t) > 0 ? Pos("<HEAD>", t) + 6 : 1);
    // 3
    const long long b = Pos("<BODY>", t);
    Delete(t, b, 6);
    Insert("<body bgcolor=#f2f0f0>", t, b);
    // 4
    while (Pos("'", t) > 0)
        Delete(t, Pos("'", t), 1);
    // 5
    while (Pos("+\"", t) > 0)
        Delete(t, Pos("+\"", t), 2);
    while (Pos("\"+", t) > 0)
        Delete(t, Pos("\"+", t), 2);
    // 6
    while (Pos(">+", t) > 0)
        Delete(t, Pos(">+", t) + 1, 1);
    // 7: the base holds no double quote, so every turn finds the next original occurrence.
    while (Pos("\"i/", t) > 0)
        Insert(cap, t, Pos("\"i/", t) + 1);
    // 8 (the first "</SCRIPT>" after "top.rld")
    const long long p = Pos("top.rld", t);
    if (p > 0) {
        const auto q = t.find("</SCRIPT>", static_cast<std::size_t>(p - 1));
        if (q != std::string::npos) {
            const long long from = p > 4 ? p - 4 : 1;
            Delete(t, from, static_cast<long long>(q) + 1 + 9 - from);
        }
    }
    return t;
}

}  // namespace chatref
