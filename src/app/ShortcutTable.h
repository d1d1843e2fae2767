// The keyboard shortcuts of the toolbar entries and of the menu commands: one row per entry,
// found by the object name of its menu entry (or of its toolbar label), each kept in settings.ini
// under its own key. A new entry gets its shortcut by one row here.
//
// The defaults keep to one scheme: Ctrl+Shift+letter for what opens a panel or runs a command,
// Ctrl+key for the view (zoom, sound), Ctrl+Shift+arrow for the panels' size; the menus open with
// Alt and their access letter. Plain keys, Shift+key, Alt+letter, Ctrl with the editing letters,
// F1-F3, Tab, Pause, Enter and Escape stay the game view's, the fight hotkeys' and the menus'.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

struct ShortcutRow {
    std::string_view entry;     // object name of the menu entry or the toolbar label
    std::string_view key;       // its settings.ini key
    std::string_view fallback;  // the default: key sequences in Qt's portable text, "; " between
};

inline constexpr std::array kShortcutRows{
    // The toolbar, left to right.
    ShortcutRow{"XPLabel1", "keys/refresh", "Ctrl+Shift+R"},
    ShortcutRow{"XPLabel6", "keys/phrases", "Ctrl+Shift+F"},
    ShortcutRow{"LabelTimer", "keys/hpTimer", "Ctrl+Shift+T"},
    ShortcutRow{"XPLabel13", "keys/putOn", "Ctrl+Shift+B"},
    ShortcutRow{"XPLabel5", "keys/takeOff", "Ctrl+Shift+D"},
    ShortcutRow{"XPLabel7", "keys/online", "Ctrl+Shift+O"},
    ShortcutRow{"XPLabel16", "keys/battlePrivate", "Ctrl+Shift+P"},
    ShortcutRow{"XPLabel2", "keys/miniMap", "Ctrl+Shift+M"},
    ShortcutRow{"XPLabel3", "keys/w2", "Ctrl+Shift+W"},
    ShortcutRow{"XPLabel4", "keys/homeSite", "Ctrl+Shift+H"},
    // The menus, in their order.
    ShortcutRow{"N2", "keys/otherLogin", "Ctrl+Shift+L"},
    ShortcutRow{"OtherCharacterWindow", "keys/otherCharacter", "Ctrl+Shift+G"},
    ShortcutRow{"N35", "keys/findCharacter", "Ctrl+Shift+I"},
    ShortcutRow{"N39", "keys/saveChat", "Ctrl+Shift+C"},
    ShortcutRow{"ChatArchiveItem", "keys/chatArchive", "Ctrl+Shift+J"},
    ShortcutRow{"N06", "keys/editContacts", "Ctrl+Shift+E"},
    ShortcutRow{"N34", "keys/settings", "Ctrl+Shift+N"},
    ShortcutRow{"N38", "keys/about", "Ctrl+Shift+A"},
    ShortcutRow{"ViewZoomIn", "keys/zoomIn", "Ctrl++; Ctrl+="},
    ShortcutRow{"ViewZoomOut", "keys/zoomOut", "Ctrl+-"},
    ShortcutRow{"ViewZoomReset", "keys/zoomReset", "Ctrl+0"},
    ShortcutRow{"ViewMute", "keys/mute", "Ctrl+M"},
    ShortcutRow{"ViewScreenshot", "keys/screenshot", "Ctrl+Shift+S"},
    ShortcutRow{"ViewPanelsLarger", "keys/panelsLarger", "Ctrl+Shift+Up"},
    ShortcutRow{"ViewPanelsSmaller", "keys/panelsSmaller", "Ctrl+Shift+Down"},
    ShortcutRow{"ViewKeys", "keys/keysList", "Ctrl+Shift+K"},
};
inline constexpr std::size_t kShortcutCount = kShortcutRows.size();

// The row of an entry's object name; null for an entry without a shortcut.
[[nodiscard]] constexpr const ShortcutRow* FindShortcutRow(std::string_view entry) {
    for (const ShortcutRow& row : kShortcutRows)
        if (row.entry == entry)
            return &row;
    return nullptr;
}

[[nodiscard]] constexpr std::size_t ShortcutIndex(const ShortcutRow& row) {
    return std::size_t(&row - kShortcutRows.data());
}
