// The mini-map: one button per place of the city that walks the character there in one click,
// and the toolbar's "Обновить" that reloads the battle screen.
#pragma once

#include "app/PopupPanel.h"

#include <map>
#include <string>

struct MapRoute;
struct ShellContext;
class QPushButton;

class MapPanel : public PopupPanel {  // PanelMap
    Q_OBJECT
public:
    MapPanel(QWidget* parent, ShellContext& ctx);

    // XPLabel2Click (toolbar "Мини-карта") and XPButton44Click ("X").
    void ToggleMapPanel() { Toggle(); }
    // XPButton5Click "Новички...".
    void ToggleNewcomersPanel();
    // Toolbar "Обновить".
    void GoToBattle();  // XPLabel1Click
    // The click reaction of the place button with this object name.
    void WalkRoute(const MapRoute& route);

    QWidget* NewcomersPanel() const { return m_newcomersPanel; }  // PanelMsml
    QPushButton* Button(const char* objectName) const;

private:
    ShellContext& m_ctx;
    QWidget* m_newcomersPanel;
    std::map<std::string, QPushButton*> m_buttons;
};
