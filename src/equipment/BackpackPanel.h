// PanelRuk, the backpack panel: lists the backpack items the game offers to put on and puts one on
// with a click. The hidden browser WebRuk loads the inventory page and the put-on requests; every
// page it completes is read again, so the list follows each put-on by itself.
#pragma once

#include "app/PopupPanel.h"

#include <array>
#include <string>

class Browser;
class BackpackEntry;
class QLabel;
class QPushButton;
struct ShellContext;

class BackpackPanel : public PopupPanel {
    Q_OBJECT
public:
    static constexpr int kEntries = 25;
    static constexpr int kWidth = 161;
    static constexpr int kBaseHeight = 57;
    static constexpr int kBaseButtonTop = 35;
    static constexpr int kStep = 16;

    BackpackPanel(QWidget* parent, ShellContext& ctx, Browser& inventory);

    // Toolbar "Надеть": fetches the list again, then shows the panel.
    void OpenBackpack();                              // XPLabel13Click
    void RefreshBackpackNow() { RefreshBackpack(); }  // XPButton49Click
    void CloseBackpack() { hide(); }                  // XPButton50Click

    void RefreshBackpack();
    void ClearBackpackEntries();
    // k counts from 1; texts as cut from the page (Windows-1251).
    void SetBackpackEntry(int k, const std::string& number, const std::string& name,
                          const std::string& code);
    void LayoutBackpack();
    // The click of entry k (XPPanel1Click, XPPanel12Click ... XPPanel35Click): puts its item on.
    void PutOnEntry(int k);        // XPPanel1Click, XPPanel12Click … XPPanel35Click
    void ReadBackpackPageShown();  // WebRukDocumentComplete

    [[nodiscard]] BackpackEntry* Entry(int k) const { return m_entries[k - 1]; }
    [[nodiscard]] QLabel* BackpackTitle() const { return m_title; }         // XPLabel14
    [[nodiscard]] QPushButton* RefreshButton() const { return m_refresh; }  // XPButton49
    [[nodiscard]] QPushButton* CloseButton() const { return m_close; }      // XPButton50
    // The object name of entry k: XPPanel1, then XPPanel12 to XPPanel35.
    [[nodiscard]] static const char* EntryName(int k);

private:
    void PlaceButtons(int top);

    ShellContext& m_ctx;
    Browser& m_inventory;
    QLabel* m_title;
    std::array<BackpackEntry*, kEntries> m_entries{};
    QPushButton* m_refresh;
    QPushButton* m_close;
    // MemoRuk: the holder of WebRuk's page text, kept until the next page.
    std::string m_backpackPageText;
};
