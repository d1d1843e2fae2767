// The fixed addresses of the menu "Информация" and the contacts' information pages.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct ProgramSettings;

struct InfoLink {
    const char* action;  // the command's name, e.g. "ForumCapital"
    const char* item;    // the menu item's name, e.g. "Capital1"
    const char* submenu;  // "N30" "Форумы", "Ufptns1" "Газеты", "N70" "Кланы", or "" (top level)
    const char* category;
    std::string caption;  // Windows-1251
    std::string address;
};

// The links in the order of the menu, submenu items in the order of their submenu.
[[nodiscard]] std::vector<InfoLink> InfoLinkTable(const ProgramSettings& settings);

// The information page of a character in the city of `base` (the contacts use the capital's);
// the name is percent-encoded in Windows-1251, so "&", "#" or a blank in it cannot change the
// request.
[[nodiscard]] std::string CharacterInfoUrl(std::string_view base, std::string_view name);

// The contacts editor's slot for the text of its number box: 1 to 30, a number beyond the range
// brought back into it, anything that is not a number counted as 1. `rewrite` says the box must
// show the slot instead (a number out of range).
struct SlotText {
    int slot = 1;
    bool rewrite = false;
};
[[nodiscard]] SlotText SlotFromText(std::string_view text);
