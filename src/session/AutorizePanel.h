// The authorization panel and the menu "Авторизация": entering the game with a new login or one
// of the last five, which are kept with their passwords in protected form.
#pragma once

#include "app/PopupPanel.h"
#include "session/PasswordVault.h"

#include <array>
#include <filesystem>
#include <string>
#include <vector>

struct ShellContext;
class QAction;
class QLineEdit;
class QMenu;
class QPushButton;

class AutorizePanel : public PopupPanel {
    Q_OBJECT
public:
    // `keyFile`: the user's password key (PasswordVault::DefaultKeyPath() in the program).
    AutorizePanel(QWidget* parent, ShellContext& ctx, std::filesystem::path keyFile);

    // The panel WireSession put on the main window's panel host; null when there is none.
    [[nodiscard]] static AutorizePanel* Find(const QWidget* panelHost);

    // N2 "Другой...", N01..N05, a separator and the submenu "Удалить…", the entries of N1.
    [[nodiscard]] std::vector<QAction*> MenuEntries() const;
    // Adds them to `n1`.
    void AttachMenu(QMenu* n1);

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

    void N2Click();
    void XPButton2Click();
    void XPButton1Click();
    // Saved pair k = 1..5.
    void N0Click(int k);

    QLineEdit* NewLogin() const { return m_newLogin; }
    QLineEdit* NewPass() const { return m_newPass; }
    QAction* N0(int k) const { return m_n0[static_cast<std::size_t>(k - 1)]; }
    QAction* N2() const { return m_n2; }
    QMenu* RemoveLoginMenu() const { return m_removeMenu; }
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
    PasswordVault m_vault;
    std::string m_currentLogin;
    QLineEdit* m_newLogin;
    QLineEdit* m_newPass;
    QPushButton* m_xpButton1;
    QPushButton* m_xpButton2;
    QAction* m_n2 = nullptr;
    std::array<QAction*, 5> m_n0{};
    QMenu* m_removeMenu = nullptr;
    QAction* m_removeSeparator = nullptr;
    std::array<QAction*, 5> m_remove{};
};
