/*
 * Holds the fixed tables of toolbar slots, menus and menu places, and looks rows up by enum value.
 * A lookup is a plain array index, which works because the compile-time checks tie each row's
 * position to its id. The tables are constants with static lifetime, so the returned spans and
 * references stay valid and no call has to come first.
 */
#include "app/ShellPlaces.h"

#include <array>

namespace {

// Row order must follow the enum, not just the left edges. HomeSite's -60 counts from the right:
// on a toolbar 800 wide its left edge is at 740.
constexpr std::array kToolbar{
    ToolbarSlotRow{ToolbarSlot::Refresh, "XPLabel1", "Обновить", 8, true, "Обновляет экран боя"},
    ToolbarSlotRow{ToolbarSlot::Phrases, "XPLabel6", "Фразы", 61, true,
                   "Открывает фразы для чата и их автоповтор"},
    ToolbarSlotRow{ToolbarSlot::HpTimer, "LabelTimer", "Таймер", 102, true,
                   "Открывает таймер восстановления HP"},
    ToolbarSlotRow{ToolbarSlot::PutOn, "XPLabel13", "Надеть", 146, true,
                   "Открывает рюкзак: надеть вещи"},
    ToolbarSlotRow{ToolbarSlot::Separator, "XPLabel15", "\\", 183, false, nullptr},
    ToolbarSlotRow{ToolbarSlot::TakeOff, "XPLabel5", "Снять", 189, true,
                   "Открывает панель, чтобы снять вещи"},
    ToolbarSlotRow{ToolbarSlot::Online, "XPLabel7", "Знакомых OnLine - 0", 223, true,
                   "Открывает список знакомых в игре; правая кнопка: проверить заново"},
    ToolbarSlotRow{ToolbarSlot::BattlePrivate, "XPLabel16", "Приват в бою", 338, true,
                   "Открывает приват в бою"},
    ToolbarSlotRow{ToolbarSlot::MiniMap, "XPLabel2", "Мини-карта", 441, true,
                   "Открывает мини-карту города"},
    ToolbarSlotRow{ToolbarSlot::W2Window, "XPLabel3", "Окно W2", 510, true,
                   "Показывает второе окно W2"},
    ToolbarSlotRow{ToolbarSlot::HomeSite, "XPLabel4", "Varsel-Lite", -60, true,
                   "Открывает сайт программы в окне W2"},
};

constexpr std::array kMenus{
    MenuRow{MenuId::Logins, "N1", "Авторизация"},
    MenuRow{MenuId::Information, "N3", "Информация"},
    MenuRow{MenuId::Acquaintances, "N4", "БКовцы"},
};

// ViewMenu has no menu, so test the optional before passing it to MenuOf.
constexpr std::array kMenuPlaces{
    MenuPlaceRow{MenuPlace::Logins, MenuId::Logins},
    MenuPlaceRow{MenuPlace::ProfileWindow, MenuId::Logins},
    MenuPlaceRow{MenuPlace::InformationLinks, MenuId::Information},
    MenuPlaceRow{MenuPlace::ChatWindow, MenuId::Information},
    MenuPlaceRow{MenuPlace::Contacts, MenuId::Acquaintances},
    MenuPlaceRow{MenuPlace::ViewMenu, std::nullopt},
};

// Each table holds its ids in the order of the enum, so an id is its row's index.
template <typename Table>
constexpr bool InEnumOrder(const Table& table, auto idOf) {
    // With PutOn (3) and Separator (4) swapped, row 3 would hold id 4, the result is false and the
    // build stops.
    for (std::size_t k = 0; k < table.size(); ++k)
        if (std::size_t(idOf(table[k])) != k)
            return false;
    return true;
}
static_assert(InEnumOrder(kToolbar, [](const ToolbarSlotRow& r) { return r.slot; }));
// The order check alone would accept a table cut short at the end: without HomeSite the ten rows
// still match, but 10 is not 11.
static_assert(kToolbar.size() == kToolbarSlotCount);
static_assert(InEnumOrder(kMenus, [](const MenuRow& r) { return r.id; }));
static_assert(kMenus.size() == kMenuCount);
static_assert(InEnumOrder(kMenuPlaces, [](const MenuPlaceRow& r) { return r.place; }));
// The count is taken from the last enumerator, so a place added after ViewMenu must take its name
// here.
static_assert(kMenuPlaces.size() == std::size_t(MenuPlace::ViewMenu) + 1);

}  // namespace

std::span<const ToolbarSlotRow> ToolbarSlots() {
    return kToolbar;
}

// No range check at run time: the slot must be one of the named enumerators.
const ToolbarSlotRow& ToolbarSlotOf(ToolbarSlot slot) {
    return kToolbar[std::size_t(slot)];
}

std::span<const MenuRow> Menus() {
    return kMenus;
}

const MenuRow& MenuOf(MenuId id) {
    return kMenus[std::size_t(id)];
}

std::span<const MenuPlaceRow> MenuPlaces() {
    return kMenuPlaces;
}

const MenuPlaceRow& MenuPlaceOf(MenuPlace place) {
    return kMenuPlaces[std::size_t(place)];
}
