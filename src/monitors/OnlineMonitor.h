// The acquaintances-online monitor: one check every five seconds, a short text page fetched with
// the window's HTTP client (no cookie needed, no engine page), a new pass every five minutes, the
// online ones in the pop-up menu PopOn of the toolbar label XPLabel7; choosing a name pastes the
// private tag for it into the game page. A check that gets no answer keeps what its entry was
// last known as and writes one line per pass to the error log.
#pragma once

#include "monitors/OnlineCheck.h"

#include <QObject>
#include <array>
#include <functional>
#include <string>

class Browser;
class ClickLabel;
class QAction;
class QMenu;
class QTimer;
class QWidget;
struct HttpReply;
struct ShellContext;

class OnlineMonitor : public QObject {
    Q_OBJECT
public:
    struct Sources {
        std::function<std::string(int entry)> entryName;  // caption of entry 1..30 of "БКовцы"
        std::function<bool()> checkOnline;                // XPCheckBox1
        std::function<std::string()> currentLogin;        // empty before the first login
    };

    // `menuParent` owns the two pop-up menus; `onlineLabel` is the toolbar label.
    OnlineMonitor(QWidget* menuParent, ShellContext& ctx, Browser& gameView,
                  ClickLabel* onlineLabel, Sources sources);

    void StartOnlineCheck();
    void CheckNextAcquaintance();
    // The answer to the check sent to `url`.
    void ReadOnlineAnswer(const std::string& url, const HttpReply& reply);
    void UpdateOnlineMenu();
    void PasteIntoGame();
    // Start-up: all 30 items hidden, CheckIndex 1.
    void HideOnlineMenu();

    void CheckOnlineSwitched();                         // XPCheckBox1Click
    void StartOnlineCheckNow() { StartOnlineCheck(); }  // TimerOnCharTimer
    void CheckNextNow() { CheckNextAcquaintance(); }    // TimerIOnlTimer
    void ShowOnlineMenu();                              // XPLabel7Click
    void RefreshOnlineList();                           // N37Click
    // Up1Click, N36Click, N41Click, N43Click … N69Click: item k of PopOn.
    void PasteOnlineTag(int k);

    [[nodiscard]] QMenu* OnlineMenu() const { return m_onlineMenu; }
    [[nodiscard]] QMenu* OnlineReferMenu() const { return m_onlineReferMenu; }  // PopOnRefer
    [[nodiscard]] QAction* Item(int k) const { return m_items.at(std::size_t(k)); }
    [[nodiscard]] QTimer* NextCheckTimer() const { return m_nextCheckTimer; }      // TimerIOnl
    [[nodiscard]] QTimer* OnlineCheckTimer() const { return m_onlineCheckTimer; }  // TimerOnChar
    [[nodiscard]] QTimer* CheckTimeout() const { return m_checkTimeout; }
    [[nodiscard]] int CheckIndex() const { return m_pass.CheckIndex(); }

    // Object name of PopOn item k: Up1, N36, N41, then N43 … N69.
    static QString ItemName(int k);

private:
    void ClearItems();
    void CheckFailed(const std::string& url);
    // The checks still waiting get no answer any more.
    void GiveUpWaitingChecks();

    ShellContext& m_ctx;
    Browser& m_gameView;
    ClickLabel* m_onlineLabel;
    Sources m_sources;
    online::OnlinePass m_pass;
    QMenu* m_onlineMenu;
    QMenu* m_onlineReferMenu;
    std::array<QAction*, online::kItems> m_items{};
    QTimer* m_nextCheckTimer;
    QTimer* m_onlineCheckTimer;
    // A check unanswered by the next one, or by then after the last, is given up.
    QTimer* m_checkTimeout;
};
