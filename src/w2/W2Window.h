// TForm2, the second browser window W2: everything opened beside the game lands here. A small
// browser of its own (address field, history, forward, stop, new-window mode), which hands
// battle logs to the chosen analyzer, rebuilds character information pages, and pastes a line
// break from its symbol panel. Created once, hidden; closing it only hides it.
#pragma once

#include "common/Cp1251.h"
#include "common/Cp1251Text.h"
#include "w2/InfoPage.h"
#include "w2/UrlHistory.h"

#include <QMainWindow>
#include <array>
#include <functional>
#include <optional>
#include <string>

class Browser;
class Contacts;
class InfoLinks;
class PopupPanel;
class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
struct NewWindowRequest;
struct ShellContext;

class W2Window : public QMainWindow {
    Q_OBJECT
public:
    // `mainWindow` owns W2 (W2 stays a window of its own) and is what W2 is centred on.
    W2Window(ShellContext& ctx, Browser& w2, Contacts& contacts, InfoLinks& links, Bd1dllFn bd1dll,
             QWidget* mainWindow);

    // "Varsel - Lite - W2".
    static QString Caption();

    // Shows W2 and brings it to the front.
    void ShowWindow();

    // Handlers, named after their controls.
    void ShowHistory();       // XPButton1Click: "<": the history pop-up
    void LoadTypedAddress();  // XPButton2Click: "Обновить": loads what the address field holds
    void GoForwardInW2();     // XPButton3Click: ">"
    void StopLoading();       // XPButton4Click: "S"
    void SwitchWindowMode();     // XPButton5Click: "Self"/"New"
    void CloseSymbolPanel();     // XPButton6Click: closes the symbol panel
    void PasteCarriageReturn();  // XPLabel1Click: "Enter": pastes a carriage return into the page
    void ToggleSymbolPanel();    // N20Click: "Доп. символы"
    void OpenHistoryItem(int k);
    void ShowOnNavigation();                            // WebB2BeforeNavigate2
    void OpenNewWindowHere(NewWindowRequest& request);  // WebB2NewWindow2
    void PageArrived(const cp1251::Text& url);          // WebB2NavigateComplete2
    void RebuildShownPage();                            // WebB2DocumentComplete
    void KeepStatusText(const cp1251::Text& text);      // WebB2StatusTextChange

    void RefreshHistoryMenu();
    void ToggleWindowMode();
    void FillContactMenu();
    void RedirectBattleLog();
    // Rebuilds an information page in place; any other page is left alone. The avatar list and
    // fragment are fetched without blocking the window: the steps after a fetch run when its
    // answer arrives, and only while the page is still W2's latest document.
    void BuildInfoPage(const std::string& page);
    // An avatar list or fragment is on its way.
    [[nodiscard]] bool InfoPageFetching() const { return m_infoFetches > 0; }

    [[nodiscard]] bool SelfMode() const { return m_selfMode; }
    [[nodiscard]] const cp1251::Text& LastStatusText() const { return m_lastStatusText; }
    [[nodiscard]] const UrlHistory& History() const { return m_history; }
    [[nodiscard]] const std::string& ViewedNick() const { return m_viewedNick; }
    [[nodiscard]] const std::string& AvatarList() const { return m_avatarList; }
    [[nodiscard]] bool AvatarListPending() const { return m_avatarListPending; }
    // The working buffer Memo1: the last page text read, then the rebuilt page.
    [[nodiscard]] const std::string& PageBuffer() const { return m_pageBuffer; }
    QLineEdit* AddressEdit() const { return m_addressEdit; }  // UrlEdit
    // The bar of buttons and the address above the page (ToolBar1).
    QWidget* Bar() const { return m_bar; }
    QMenu* UrlBack() const { return m_urlBack; }
    PopupPanel* SymbolPanel() const { return m_symbolPanel; }  // XPPanel3

    static constexpr std::string_view kAvatarUnavailable = "Varsel-Avatar - не доступно!!!"_wv;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void BuildToolbar(QWidget* toolBar);
    void BuildSymbolPanel(QWidget* host);
    void BuildMenu(Contacts& contacts, InfoLinks& links);
    void FormCreate();
    void ShowHistoryCaptions();
    void ShowWindowModeTip();
    // Keeps the size and position in settings.ini (w2/geometry) once W2 has been shown.
    void StoreGeometry();
    // Fetches a page of the home site; a failed download is logged as the avatars being
    // unavailable. `then` gets the body or nullopt (not once W2 is gone).
    void FetchAvatar(const std::string& url, std::function<void(std::optional<std::string>)> then);
    // The steps after the avatar list: the nick, the private tag, the rewrite.
    void RebuildInfoPage(const std::string& page, unsigned serial);
    void WriteRebuilt(const std::string& rebuilt);

    ShellContext& m_ctx;
    Browser& m_w2;
    Contacts& m_contacts;
    Bd1dllFn m_bd1dll;
    QWidget* m_mainWindow;

    QWidget* m_bar = nullptr;
    QWidget* m_menuStrip = nullptr;
    QLineEdit* m_addressEdit = nullptr;
    QPushButton* m_windowModeButton = nullptr;  // XPButton5
    QMenu* m_urlBack = nullptr;
    std::array<QAction*, UrlHistory::kSize> m_historyItems{};
    PopupPanel* m_symbolPanel = nullptr;

    bool m_selfMode = true;
    bool m_placed = false;
    bool m_shown = false;
    cp1251::Text m_lastStatusText;
    UrlHistory m_history;
    std::string m_viewedNick;
    std::string m_avatarList;
    bool m_avatarListPending = true;
    bool m_avatarListArriving = false;
    // Every document W2 completes gets the next number; an answer for an older one is dropped.
    unsigned m_pageSerial = 0;
    // The latest information page while the list is on its way, and its number.
    std::string m_pageAwaitingList;
    unsigned m_pageAwaitingSerial = 0;
    int m_infoFetches = 0;
    std::string m_pageBuffer;
};
