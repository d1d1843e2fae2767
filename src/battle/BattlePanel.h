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

class Browser;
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
    BattlePanel(QWidget* parent, ShellContext& ctx, Browser& w2, Browser& chatSender,
                TextSource currentLogin, TextSource chatColour);

    // XPLabel16Click: closes an open panel, otherwise looks the battle up and opens the panel.
    void OpenBattlePrivate();
    // Right-click on XPLabel16: shows the panel as it is.
    void ShowPrivatePanel();  // PopupPrPopup
    void LoadBattleTeams(const std::string& base, const std::string& login);

    void ClearFirstTeamSelection();   // List1Click
    void ClearSecondTeamSelection();  // List2Click
    void OpenSecondTeamFighter();     // List1DblClick
    void OpenFirstTeamFighter();      // List2DblClick
    void TagSecondTeam();             // PopupPrInBtl1Popup
    void TagFirstTeam();              // PopupPrInBtl2Popup
    void ClearTeamSelections();       // MemoChatInBattleClick
    void SendBattleChat();            // MemoChatInBattleKeyPress: Enter
    void ClearBattleChat();           // PopClrChatInBtlPopup
    void ClosePrivatePanel();         // XPButton52Click
    // The battle-log link: closes the panel and opens the log as the analyzer choice says.
    void OpenBattleLog();  // XPLabel17Click

    [[nodiscard]] bool PrivatePanelClosed() const { return m_privatePanelClosed; }
    [[nodiscard]] const std::string& BattleId() const { return m_battleId; }
    [[nodiscard]] const std::string& LoadedBattleId() const { return m_loadedBattleId; }
    [[nodiscard]] bool LookupPending() const { return m_lookupPending; }
    [[nodiscard]] bool LogPagePending() const { return !m_logPendingId.empty(); }
    [[nodiscard]] QListWidget* SecondTeam() const { return m_secondTeam; }
    [[nodiscard]] QListWidget* FirstTeam() const { return m_firstTeam; }
    [[nodiscard]] QGroupBox* SecondTeamBox() const { return m_secondTeamBox; }  // XPGroupBox15
    [[nodiscard]] QGroupBox* FirstTeamBox() const { return m_firstTeamBox; }    // XPGroupBox16
    [[nodiscard]] QPlainTextEdit* BattleChatBox() const { return m_battleChatBox; }
    [[nodiscard]] ClickLabel* BattleLogLabel() const { return m_battleLogLabel; }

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
    Browser& m_w2;
    Browser& m_chat;
    TextSource m_currentLogin;
    TextSource m_chatColour;

    QListWidget* m_secondTeam;
    QListWidget* m_firstTeam;
    QGroupBox* m_secondTeamBox;
    QGroupBox* m_firstTeamBox;
    QPlainTextEdit* m_battleChatBox;
    ClickLabel* m_battleLogLabel;

    bool m_privatePanelClosed = true;
    std::string m_battleId;
    std::string m_loadedBattleId;
    // A click while the lookup is on its way does nothing: that answer decides.
    bool m_lookupPending = false;
    // The battle whose log page is on its way; an answer for an older request is dropped.
    std::string m_logPendingId;
    unsigned m_logSerial = 0;
};
