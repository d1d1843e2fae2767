// What sanitised outside markup must never hold once the engine parses it inside a cell of a
// game page: an element outside the avatar's allow-list (a script above all), an attribute
// outside it (a handler, a style), or an address with a scheme other than http and https.
// Shared by the unit test and the fuzz target; it parses with gumbo on its own.
#pragma once

#include "common/Cp1251.h"

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace markupcheck {

inline std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

// The scheme an address is resolved with, lower case: ends trimmed of controls and blanks, tabs
// and line breaks removed (as a URL parser does); empty for a relative address.
inline std::string SchemeOf(std::string_view value) {
    std::string url;
    for (const char c : value)
        if (c != '\t' && c != '\n' && c != '\r')
            url += c;
    const auto kept = [](char c) { return static_cast<unsigned char>(c) > 0x20; };
    url.erase(url.begin(), std::find_if(url.begin(), url.end(), kept));
    url.erase(std::find_if(url.rbegin(), url.rend(), kept).base(), url.end());
    const std::size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0)
        return {};
    const std::string scheme = Lower(url.substr(0, colon));
    const bool alpha = scheme[0] >= 'a' && scheme[0] <= 'z';
    const bool schemeChars = std::all_of(scheme.begin(), scheme.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    });
    return alpha && schemeChars ? scheme : std::string();
}

// The first thing of `cp1251Markup` that breaks the rule, described; empty when it holds.
inline std::string UnsafePart(std::string_view cp1251Markup) {
    static constexpr std::array<std::string_view, 15> kElements = {
        "img", "a",    "b",   "i",     "u",     "font", "br", "center",
        "p",   "span", "div", "table", "tbody", "tr",   "td"};
    static constexpr std::array<std::string_view, 16> kAttributes = {
        "src",    "href",  "width", "height",  "alt",     "title",   "border",      "align",
        "valign", "color", "size",  "bgcolor", "colspan", "rowspan", "cellspacing", "cellpadding"};
    const std::string page =
        "<TABLE><TBODY><TR><TD>" + cp1251::ToUtf8(cp1251Markup) + "</TD></TR></TBODY></TABLE>";
    GumboOutput* out = gumbo_parse_with_options(&kGumboDefaultOptions, page.data(), page.size());
    std::string found;
    std::vector<const GumboNode*> todo{out->root};
    while (!todo.empty() && found.empty()) {
        const GumboNode* n = todo.back();
        todo.pop_back();
        if (n->type != GUMBO_NODE_ELEMENT && n->type != GUMBO_NODE_TEMPLATE)
            continue;
        const GumboElement& e = n->v.element;
        const std::string tag = Lower(gumbo_normalized_tagname(e.tag));
        const bool frame = tag == "html" || tag == "head" || tag == "body";
        if (e.tag_namespace != GUMBO_NAMESPACE_HTML || e.tag == GUMBO_TAG_UNKNOWN ||
            (!frame && std::find(kElements.begin(), kElements.end(), tag) == kElements.end())) {
            found = "element " + tag;
            break;
        }
        for (unsigned k = 0; k < e.attributes.length && found.empty(); ++k) {
            const auto* a = static_cast<const GumboAttribute*>(e.attributes.data[k]);
            const std::string name = Lower(a->name);
            if (std::find(kAttributes.begin(), kAttributes.end(), name) == kAttributes.end())
                found = "attribute " + name;
            else if (const std::string scheme = SchemeOf(a->value);
                     (name == "src" || name == "href") && !scheme.empty() && scheme != "http" &&
                     scheme != "https")
                found = "address " + std::string(a->value);
        }
        for (unsigned k = 0; k < e.children.length; ++k)
            todo.push_back(static_cast<const GumboNode*>(e.children.data[k]));
    }
    gumbo_destroy_output(&kGumboDefaultOptions, out);
    return found;
}

}  // namespace markupcheck
