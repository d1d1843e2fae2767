// The authorization panel and the menu "Авторизация": entering the game with a new login or one
// of the last five, which are kept with their passwords in protected form.
#pragma once

#include "app/PopupPanel.h"
#include "session/PasswordVault.h"

#include <array>
#include <filesystem>
#include <string>
#include <vector>

class Browser;
struct ShellContext;
class QAction;
class QLineEdit;
class QMenu;
class QPushButton;

class LoginPanel : public PopupPanel {  // AutorizePanel
    Q_OBJECT
public:
    // `keyFile`: the user's password key (PasswordVault::DefaultKeyPath() in the program).
    LoginPanel(QWidget* parent, ShellContext& ctx, Browser& gameView,
               std::filesystem::path keyFile);

    // The panel WireSession put on the main window's panel host; null when there is none.
    [[nodiscard]] static LoginPanel* Find(const QWidget* panelHost);

    // N2 "Другой...", N01..N05, a separator and the submenu "Удалить…", the entries of N1.
    [[nodiscard]] std::vector<QAction*> MenuEntries() const;
    // Adds them to `loginsMenu`.
    void AttachMenu(QMenu* loginsMenu);

    // The login last sent to the game; empty before the first login of the run.
    [[nodiscard]] const std::string& CurrentLogin() const { return m_currentLogin; }

    void EnterGame(const std::string& login, const std::string& password);
    // True when the pair was stored and the login sent.
    bool SaveLogin(const std::string& login, const std::string& password);
    // N01..N05 and the entries of "Удалить…" from the saved logins.
    void LoadLoginsMenu();
    // Removes saved pair k = 1..5, the later pairs move up, and stores the configuration at
    // once; a failed store keeps the pair, as the file still has it.
    void RemoveSavedLogin(int k);

    void OpenLoginPanel();      // N2Click
    void CloseLoginPanel();     // XPButton2Click
    void LogInWithTypedPair();  // XPButton1Click
    // Saved pair k = 1..5.
    void EnterWithSavedLogin(int k);  // N01Click … N05Click

    QLineEdit* LoginEdit() const { return m_loginEdit; }        // NewLogin
    QLineEdit* PasswordEdit() const { return m_passwordEdit; }  // NewPass
    // N01 … N05
    QAction* SavedLoginItem(int k) const {
        return m_savedLoginItems[static_cast<std::size_t>(k - 1)];
    }
    QAction* OtherLoginItem() const { return m_otherLoginItem; }
    QMenu* RemoveSavedLoginMenu() const { return m_removeMenu; }
    QAction* RemoveLoginItem(int k) const { return m_remove[static_cast<std::size_t>(k - 1)]; }

signals:
    // The login post has gone out; what follows a login (TimerEsc, the online check) hangs here.
    void LoggedIn(const std::string& login);
    // The engine is too old: the program ends.
    void CloseRequested();
    // A pair was removed and stored: what lists the saved logins shows them again.
    void SavedLoginsChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Both edits back to their initial texts "Логин" and "Пароль".
    void ResetEdits();

    ShellContext& m_ctx;
    Browser& m_gameView;
    PasswordVault m_vault;
    std::string m_currentLogin;
    QLineEdit* m_loginEdit;
    QLineEdit* m_passwordEdit;
    QPushButton* m_okButton;      // XPButton1
    QPushButton* m_cancelButton;  // XPButton2
    QAction* m_otherLoginItem = nullptr;
    std::array<QAction*, 5> m_savedLoginItems{};
    QMenu* m_removeMenu = nullptr;
    QAction* m_removeSeparator = nullptr;
    std::array<QAction*, 5> m_remove{};
};
