// XPPanelPrBatt, the private chat in battle: asks the game which battle the character is in,
// cuts both teams out of that battle's log page into List1 and List2, turns the selected names
// into private tags in MemoChatInBattle and sends the box to the chat on Enter. It also carries
// the battle-log link XPLabel17. Both pages are fetched asynchronously: the window stays usable
// and the steps after a fetch run when its answer or error arrives.
#pragma once

#include "app/PopupPanel.h"
#include "common/Cp1251.h"

#include <functional>
#include <string>

class ClickLabel;
class QGroupBox;
class QListWidget;
class QPlainTextEdit;
struct HttpReply;
struct ShellContext;

class BattlePanel : public PopupPanel {
    Q_OBJECT
public:
    static constexpr int kWidth = 326;
    static constexpr int kHeight = 393;
    static constexpr int kTop = 26;  // from the top of the window

    using TextSource = std::function<std::string()>;
    // `currentLogin`: the login last sent by the authorization; `chatColour`: ChatColour.
    BattlePanel(QWidget* parent, ShellContext& ctx, TextSource currentLogin, TextSource chatColour);

    // XPLabel16Click: closes an open panel, otherwise looks the battle up and opens the panel.
    void OpenBattlePrivate();
    // Right-click on XPLabel16: shows the panel as it is.
    void PopupPrPopup();
    void LoadBattleTeams(const std::string& base, const std::string& login);

    void List1Click();
    void List2Click();
    void List1DblClick();
    void List2DblClick();
    void PopupPrInBtl1Popup();
    void PopupPrInBtl2Popup();
    void MemoChatInBattleClick();
    void MemoChatInBattleKeyPress();  // Enter
    void PopClrChatInBtlPopup();
    void XPButton52Click();
    // The battle-log link: closes the panel and opens the log as the analyzer choice says.
    void XPLabel17Click();

    [[nodiscard]] bool PrivatePanelClosed() const { return m_privatePanelClosed; }
    [[nodiscard]] const std::string& BattleId() const { return m_battleId; }
    [[nodiscard]] const std::string& LoadedBattleId() const { return m_loadedBattleId; }
    [[nodiscard]] bool LookupPending() const { return m_lookupPending; }
    [[nodiscard]] bool LogPagePending() const { return !m_logPendingId.empty(); }
    [[nodiscard]] QListWidget* List1() const { return m_list1; }
    [[nodiscard]] QListWidget* List2() const { return m_list2; }
    [[nodiscard]] QGroupBox* XPGroupBox15() const { return m_box15; }
    [[nodiscard]] QGroupBox* XPGroupBox16() const { return m_box16; }
    [[nodiscard]] QPlainTextEdit* MemoChatInBattle() const { return m_memo; }
    [[nodiscard]] ClickLabel* XPLabel17() const { return m_xpLabel17; }

    static constexpr std::string_view kNotInBattle = "Вы не в бою!"_wv;
    // A lookup that got no answer says nothing about the battle.
    static constexpr std::string_view kNoAnswer = "Игра не ответила. Попробуйте ещё раз."_wv;

signals:
    // The chat box refused characters the game cannot take; `word` is for the status line.
    void TextRefused(const QString& word);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LookupAnswered(const std::string& base, const std::string& login, const HttpReply& reply);
    void LogPageAnswered(const std::string& base, const std::string& login,
                         const std::string& battleId, unsigned serial, const HttpReply& reply);
    void OpenFighterInfo(QListWidget* list);
    void PutTags(QListWidget* list);
    void ClosePanel();

    ShellContext& m_ctx;
    TextSource m_currentLogin;
    TextSource m_chatColour;

    QListWidget* m_list1;
    QListWidget* m_list2;
    QGroupBox* m_box15;
    QGroupBox* m_box16;
    QPlainTextEdit* m_memo;
    ClickLabel* m_xpLabel17;

    bool m_privatePanelClosed = true;
    std::string m_battleId;
    std::string m_loadedBattleId;
    // A click while the lookup is on its way does nothing: that answer decides.
    bool m_lookupPending = false;
    // The battle whose log page is on its way; an answer for an older request is dropped.
    std::string m_logPendingId;
    unsigned m_logSerial = 0;
};
