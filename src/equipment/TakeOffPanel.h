// PanelSnyt, the take-off panel: one button per equipment slot and "Все"; each sends the game's
// take-off request into the main frame, then the return post.
#pragma once

#include "app/PopupPanel.h"

#include <string>

class BackpackPanel;
struct ShellContext;

class TakeOffPanel : public PopupPanel {
    Q_OBJECT
public:
    struct SlotButton {
        const char* objectName;
        const char* caption;  // UTF-8
        const char* code;     // the game's slot number
        int left, top, width, height;
    };
    static const SlotButton kSlotButtons[11];

    // `backpack`: refreshed after a take-off while it is shown.
    TakeOffPanel(QWidget* parent, ShellContext& ctx, BackpackPanel& backpack);

    // Toolbar "Снять" and "X": show the panel if hidden, hide it if shown.
    void ToggleTakeOffPanel() { Toggle(); }  // XPLabel5Click
    void CloseTakeOffPanel() { Toggle(); }   // XPButton35Click
    void TakeOffSlot(const std::string& code);
    // "Все": everything at once.
    void TakeOffAll();  // XPButton36Click

private:
    // The take-off request, then the return post, then the backpack list if it is open.
    void TakeOff(const std::string& address);

    ShellContext& m_ctx;
    BackpackPanel& m_backpack;
};
