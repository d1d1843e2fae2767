// The places of the main window where features put what opens their panels: the toolbar's
// slots and the menus' places. The window builds the toolbar from the slot table, left to right;
// the entries a feature adds to a menu stand where their place is, whatever order the features
// are wired in. Plain data, so the tables can be checked without a window.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

// The toolbar labels on PanelMenu, left to right.
enum class ToolbarSlot {
    Refresh,        // XPLabel1 "Обновить"
    Phrases,        // XPLabel6 "Фразы"
    HpTimer,        // LabelTimer "Таймер"
    PutOn,          // XPLabel13 "Надеть"
    Separator,      // XPLabel15 "\"
    TakeOff,        // XPLabel5 "Снять"
    Online,         // XPLabel7 "Знакомых OnLine -"
    BattlePrivate,  // XPLabel16 "Приват в бою"
    MiniMap,        // XPLabel2 "Мини-карта"
    W2Window,       // TForm2: XPLabel3 "Окно W2"
    HomeSite,       // XPLabel4 "Varsel-Lite"
};
inline constexpr std::size_t kToolbarSlotCount = std::size_t(ToolbarSlot::HomeSite) + 1;

struct ToolbarSlotRow {
    ToolbarSlot slot;
    const char* objectName;
    const char* caption;  // UTF-8
    // The left edge on the toolbar; a negative one counts from the toolbar's right edge.
    int left;
    bool hover;       // turns navy under the mouse
    const char* tip;  // UTF-8: what a click opens; null for the separator
};

// Every slot once, in its order.
[[nodiscard]] std::span<const ToolbarSlotRow> ToolbarSlots();
[[nodiscard]] const ToolbarSlotRow& ToolbarSlotOf(ToolbarSlot slot);

// The menus of the main menu bar MM that features fill.
enum class MenuId {
    Logins,         // N1 "Авторизация"
    Information,    // N3 "Информация"
    Acquaintances,  // N4 "БКовцы"
};
inline constexpr std::size_t kMenuCount = std::size_t(MenuId::Acquaintances) + 1;

struct MenuRow {
    MenuId id;
    const char* objectName;
    const char* caption;  // UTF-8
};

// The window's menus, in their order on the menu bar (before "Настройки" and "Об авторах").
[[nodiscard]] std::span<const MenuRow> Menus();
[[nodiscard]] const MenuRow& MenuOf(MenuId id);

// Where a feature's menu entries go. Within one menu the places stand in this order; the entries
// of one place keep the order they are added in.
enum class MenuPlace {
    Logins,         // N1: N2 "Другой...", N01 to N05, "Удалить…"
    ProfileWindow,  // N1, after the logins: "Другой персонаж в новом окне…"
    InformationLinks,  // N3: the character search N35 and the information links
    ChatWindow,        // N3, after the links: N39 "Save окно чата...", the chat archive
    Contacts,          // N4: N06 "Ред. список..." and the 30 contacts
    ViewMenu,          // the menu bar, after N38 "Об авторах": "Вид"
};

struct MenuPlaceRow {
    MenuPlace place;
    std::optional<MenuId> menu;  // none: the menu bar itself, after the window's own entries
};

[[nodiscard]] std::span<const MenuPlaceRow> MenuPlaces();
[[nodiscard]] const MenuPlaceRow& MenuPlaceOf(MenuPlace place);
