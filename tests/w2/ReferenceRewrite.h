// The information page rewrite done the slow, literal way: 1-based positions, "while it contains
// the pattern, replace the first", one Delete/Insert per replacement. Only for comparing results
// with the one-pass rewrite on small and medium pages.
#pragma once

#include "browser/LegacyMarkup.h"
#include "common/Cp1251.h"
#include "support/LiteralText.h"
#include "w2/InfoPage.h"

#include <string>

namespace ref {

using literal::Copy;
using literal::Delete;
using literal::Insert;
using literal::Pos;

// Works on its own copy of the page. Each step sees the text the earlier ones left, so their order
// is part of the result. The capital may not be empty or begin with "/" or "i", since the source
// loops would then insert the very pattern they look for.
inline std::string RewriteInfoPage(std::string t, const InfoPageInputs& in) {
    const std::string& cap = in.capitalBase;
    // 1
    std::string base;
    if (Pos("/inf.pl", in.locationUrl) > 0)
        base = Copy(in.locationUrl, 1, Pos("/inf.pl", in.locationUrl) - 1);
    else
        base = !cap.empty() && cap.back() == '/'
                   ? Copy(cap, 1, static_cast<long long>(cap.size()) - 1)
                   : cap;
    // 2
    const long long a = Pos("<IMG", t), b = Pos("right border=0>", t);
    // 15 is the length of the closing pattern. For a<IMG src="x" align=right border=0> the
    // positions are 2 and 21, so 21 - 2 + 15 = 34 characters go.
    if (a > 0 && b > 0)
        Delete(t, a, b - a + 15);
    // 3
    if (Pos("<HR>", t) > 0) {
        const std::string block = EquipmentSummary(t, in.bd1dll);
        Insert(block, t, Pos("<HR>", t));
    }
    // 4
    const std::string A = "href=\"/", B = "href=\"", C = "src=\"/", D = "src=\"", E = "src=\"i",
                      F = "href=\"i/main.css\"";
    while (Pos(A, t) > 0) {
        const long long p = Pos(A, t);
        // The pattern has seven characters but only six are deleted, so the link's own slash stays
        // and follows the base.
        Delete(t, p, 6);
        Insert(B + base, t, p);
    }
    // 5
    while (Pos(C, t) > 0) {
        const long long p = Pos(C, t);
        Delete(t, p, 6);
        Insert(D + cap, t, p);
    }
    // 6
    while (Pos(E, t) > 0) {
        // The "i" belongs to the six deleted characters and is put back behind the capital's base.
        const long long p = Pos(E, t);
        Delete(t, p, 6);
        Insert(D + cap + "i", t, p);
    }
    // 7
    if (Pos(F, t) > 0) {
        const long long p = Pos(F, t);
        Delete(t, p, 6);
        Insert(B + cap, t, p);
    }
    // 8
    if (Pos("<BR>\r\n<HR>", t) > 0)
        Delete(t, Pos("<BR>\r\n<HR>", t), 10);
    // 9
    const long long p = Pos(in.viewedNick, in.avatarList);
    if (p > 0) {
        // In "Ник=abcde" the nick is at 1 and has 3 characters, so the code starts at 5, past the
        // separator.
        const std::string code =
            Copy(in.avatarList, p + static_cast<long long>(in.viewedNick.size()) + 1, 5);
        const std::string helmet = "<!--шлем-->"_w;
        bool plain = !code.empty();
        for (const char c : code)
            plain = plain &&
                    ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
        if (plain && Pos("</TBODY></TABLE>", t) > 0 && Pos(helmet, t) > 0) {
            if (auto fragment = in.fetch(in.homeSite + "/varsel/foto/" + code + ".htm")) {
                // 16 is the length of the closing tags, so this is the first position after them.
                const long long g = Pos("</TBODY></TABLE>", t) + 16;
                Delete(t, g, Pos(helmet, t) - g);
                Insert("</TD><TD vAlign=top>" + SanitizeOutsideMarkup(*fragment) +
                           "</TD><TD vAlign=top width=62>" +
                           "<TABLE cellSpacing=0 cellPadding=0 width=\"100%\" border=0><TBODY><TR>",
                       t, g);
            }
        }
    }
    return t;
}

}  // namespace ref
