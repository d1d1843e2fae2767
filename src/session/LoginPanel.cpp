/*
 * Runs the login pop-up, the menu of saved logins and the submenu that removes them. Ok or Enter
 * leads through LogInWithTypedPair to SaveLogin, which stores the pair and then calls EnterGame; a
 * saved entry goes to EnterGame directly. RemoveSavedLogin changes the configuration and undoes
 * the change if it cannot be stored. Both menus mirror the configuration, so LoadLoginsMenu
 * follows each change that is kept or undone, and has to run once before saved entries show at
 * all.
 */
#include "session/LoginPanel.h"
#include "app/Controls.h"

#include "app/ConfigStore.h"
#include "app/Dialogs.h"
#include "app/ProgramSettings.h"
#include "app/ShellContext.h"
#include "browser/Browser.h"
#include "common/Cp1251.h"
#include "common/QtText.h"
#include "session/SavedLogins.h"

#include <QAction>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <vector>

namespace {

constexpr int kWidth = 170, kHeight = 100;

// What the edits hold until the user types: a click empties an edit only while it still does.
const QString kInitialLogin = QStringLiteral("Логин");
const QString kInitialPassword = QStringLiteral("Пароль");

QLineEdit* MakeEdit(QWidget* parent, const char* name, const QString& text, int y) {
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(QLatin1String(name));
    e->setGeometry(8, y, 146, 21);
    return e;
}

}  // namespace

// The widgets and actions get this panel, its group box or its submenu as Qt parent and are
// deleted along with it, so the raw pointers kept in the members own nothing.
LoginPanel::LoginPanel(QWidget* parent, ShellContext& ctx, Browser& gameView,
                       std::filesystem::path keyFile)
    : PopupPanel(parent, "AutorizePanel", kWidth, kHeight),
      m_ctx(ctx),
      m_gameView(gameView),
      m_vault(std::move(keyFile)) {
    auto* box =
        MakeGroupBox(this, "XPGroupBox1", QStringLiteral("Авторизация:"), 4, 2, kWidth - 8, 72);
    m_loginEdit = MakeEdit(box, "NewLogin", kInitialLogin, 18);
    m_passwordEdit = MakeEdit(box, "NewPass", kInitialPassword, 44);
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    m_okButton = MakeButton(this, "XPButton1", QStringLiteral("Ok"), 55, 77, 60, 19);
    // The corner button is 17 pixels square with a 4 pixel margin: x = 170 - 17 - 4 = 149 and y =
    // 100 - 17 - 4 = 79.
    m_cancelButton = MakeButton(this, "XPButton2", QStringLiteral("X"), kWidth - 17 - 4,
                                kHeight - 17 - 4, 17, 17);
    connect(m_okButton, &QPushButton::clicked, this, [this] { LogInWithTypedPair(); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { CloseLoginPanel(); });
    // NewLoginClick / NewPassClick and NewLoginKeyPress / NewPassKeyPress.
    m_loginEdit->installEventFilter(this);
    m_passwordEdit->installEventFilter(this);

    m_otherLoginItem = new QAction(QStringLiteral("Другой..."), this);
    m_otherLoginItem->setObjectName(QStringLiteral("N2"));
    connect(m_otherLoginItem, &QAction::triggered, this, [this] { OpenLoginPanel(); });
    // k is captured by value, so each entry keeps its slot number. Slots count from 1 and the
    // array from 0, and the array has five elements, so kSlots must not exceed 5.
    for (int k = 1; k <= saved_logins::kSlots; ++k) {
        QAction* a = new QAction(this);
        a->setObjectName(QStringLiteral("N0%1").arg(k));
        a->setVisible(false);
        connect(a, &QAction::triggered, this, [this, k] { EnterWithSavedLogin(k); });
        m_savedLoginItems[static_cast<std::size_t>(k - 1)] = a;
    }

    // A mistyped pair would otherwise stay saved until five newer ones push it out.
    m_removeMenu = new QMenu(QStringLiteral("Удалить…"), this);
    m_removeMenu->setObjectName(QStringLiteral("RemoveLoginMenu"));
    m_removeMenu->menuAction()->setObjectName(QStringLiteral("RemoveLogin"));
    for (int k = 1; k <= saved_logins::kSlots; ++k) {
        QAction* a = m_removeMenu->addAction(QString());
        a->setObjectName(QStringLiteral("RemoveLogin%1").arg(k));
        a->setVisible(false);
        connect(a, &QAction::triggered, this, [this, k] { RemoveSavedLogin(k); });
        m_remove[static_cast<std::size_t>(k - 1)] = a;
    }
    // Disabled until LoadLoginsMenu finds a saved login, since all the entries inside are still
    // hidden.
    m_removeMenu->menuAction()->setEnabled(false);
    m_removeSeparator = new QAction(this);
    m_removeSeparator->setSeparator(true);
}

// The name is the one given to PopupPanel, not the class name; changing it in one place only would
// make this return null.
LoginPanel* LoginPanel::Find(const QWidget* panelHost) {
    return panelHost ? panelHost->findChild<LoginPanel*>(QStringLiteral("AutorizePanel"),
                                                         Qt::FindDirectChildrenOnly)
                     : nullptr;
}

// Returns the entries in menu order, hidden ones included: 1 + 5 + 1 + 1 = 8. Because the empty
// slots are already in the menu, LoadLoginsMenu only has to switch their visibility and never
// rebuilds it.
std::vector<QAction*> LoginPanel::MenuEntries() const {
    std::vector<QAction*> entries{m_otherLoginItem};
    entries.insert(entries.end(), m_savedLoginItems.begin(), m_savedLoginItems.end());
    entries.push_back(m_removeSeparator);
    entries.push_back(m_removeMenu->menuAction());
    return entries;
}

void LoginPanel::AttachMenu(QMenu* loginsMenu) {
    for (QAction* a : MenuEntries())
        loginsMenu->addAction(a);
}

// Watches both edits. A mouse press goes on to the edit after the clearing, so focus and cursor
// work as usual; Return and the keypad's Enter are consumed here and act like the Ok button.
bool LoginPanel::eventFilter(QObject* watched, QEvent* event) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit && (edit == m_loginEdit || edit == m_passwordEdit)) {
        if (event->type() == QEvent::MouseButtonPress) {
            const QString& initial = edit == m_loginEdit ? kInitialLogin : kInitialPassword;
            if (edit->text() == initial)
                edit->clear();  // what the user typed stays
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                LogInWithTypedPair();
                return true;
            }
        }
    }
    return PopupPanel::eventFilter(watched, event);
}

void LoginPanel::OpenLoginPanel() {
    show();
    raise();
}

void LoginPanel::CloseLoginPanel() {
    hide();
}

// The edits are reset only when SaveLogin returns true, so after a vault error or a failed store
// the typed pair is still there for another try. The password copy is wiped in either case.
void LoginPanel::LogInWithTypedPair() {
    // No login typed: nothing is saved and nothing sent, so no placeholder pair is kept.
    const QString login = m_loginEdit->text();
    if (login.isEmpty() || login == kInitialLogin) {
        m_loginEdit->setFocus();
        return;
    }
    std::string password = FromQString(m_passwordEdit->text());
    const bool sent = SaveLogin(FromQString(login), password);
    WipeString(password);
    if (sent)
        ResetEdits();  // the next "Другой..." starts afresh; the password does not linger there
}

void LoginPanel::ResetEdits() {
    m_loginEdit->setText(kInitialLogin);
    m_passwordEdit->setText(kInitialPassword);
}

// Clears the current login before the version check, so a refused attempt does not leave the
// previous name behind. The new name is set before LoggedIn is emitted, so that slots already see
// it in CurrentLogin().
void LoginPanel::EnterGame(const std::string& login, const std::string& password) {
    m_currentLogin.clear();
    if (!m_ctx.ieVersionOk) {
        m_ctx.dialogs.Message("Не корректная версия IE"_gt);
        emit CloseRequested();
        return;
    }
    // The capital's entry script, whatever city the player lives in; the game sends the
    // character on to its own city.
    cp1251::Text body = cp1251::Text::FromBytes(EnterGameBody(login, password));
    m_gameView.Post(cp1251::Text::FromBytes(m_ctx.settings.cities.Capital() + "enter.pl"), {},
                    body);
    // The body was built from the password, so it is overwritten as soon as the post has been
    // handed over.
    body.Wipe();
    m_currentLogin = login;
    emit LoggedIn(login);
}

// Protecting comes first because it can throw, and at that point the configuration is still
// unchanged. Storing comes before sending, so a failed store returns false with no login posted.
// The menu is reloaded last, from the configuration that now holds the new pair.
bool LoginPanel::SaveLogin(const std::string& login, const std::string& password) {
    std::string protectedLine;
    try {
        protectedLine = m_vault.Protect(password);
    } catch (const VaultError& e) {
        // Never stored in clear: without the key nothing is saved and nothing is sent.
        m_ctx.dialogs.Error(cp1251::Text::FromBytes(e.what()));
        return false;
    }
    saved_logins::Push(m_ctx.config, login, protectedLine);
    if (!m_ctx.StoreConfig())
        return false;
    EnterGame(login, password);
    LoadLoginsMenu();
    hide();
    return true;
}

void LoginPanel::LoadLoginsMenu() {
    bool anySaved = false;
    for (int k = 1; k <= saved_logins::kSlots; ++k) {
        const cp1251::Text login = m_ctx.config.Read(saved_logins::LoginLine(k));
        QAction* a = SavedLoginItem(k);
        a->setText(MenuCaption(ToQString(login)));
        a->setVisible(!login.empty());
        QAction* remove = RemoveLoginItem(k);
        remove->setText(a->text());
        // A QAction's visible flag is its own setting, not whether the menu is open, so it can be
        // copied right after it was set.
        remove->setVisible(a->isVisible());
        anySaved = anySaved || !login.empty();
    }
    m_removeMenu->menuAction()->setEnabled(anySaved);
}

// Works as a small transaction: copy the lines, remove the pair, store, and write the copy back if
// storing failed. An out-of-range k returns before anything is touched.
void LoginPanel::RemoveSavedLogin(int k) {
    if (k < 1 || k > saved_logins::kSlots)
        return;
    ConfigStore& config = m_ctx.config;
    std::vector<cp1251::Text> before;
    before.reserve(cfg::kLastLoginLine + 1);
    for (std::size_t line = 0; line <= cfg::kLastLoginLine; ++line)
        before.push_back(config.Read(line));
    saved_logins::Remove(config, k);
    // The store shows its own error; the pair then stays, as the file still has it.
    const bool stored = m_ctx.StoreConfig();
    if (!stored)
        for (std::size_t line = 0; line <= cfg::kLastLoginLine; ++line)
            config.Write(line, before[line]);
    for (cp1251::Text& line : before)
        line.Wipe();  // older password lines may hold the password in clear
    // Runs after a failed store as well, so the menus match the restored lines.
    LoadLoginsMenu();
    if (stored)
        emit SavedLoginsChanged();
}

// The stored pair is used as it is, without SaveLogin, so the order of the slots does not change.
// A failed reveal is logged and the login goes on with the password Reveal returned.
void LoginPanel::EnterWithSavedLogin(int k) {
    const std::string login = m_ctx.config.Read(saved_logins::LoginLine(k)).bytes();
    PasswordVault::Revealed saved =
        m_vault.Reveal(m_ctx.config.Read(saved_logins::PasswordLine(k)).bytes());
    if (saved.failed)
        m_ctx.LogError("saved password cannot be read");
    EnterGame(login, saved.password);
    WipeString(saved.password);
}
