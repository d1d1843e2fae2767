/*
 * Builds a small login pop-up with its menu actions and sends logins to the game. A typed pair
 * goes from the edits to SaveLogin, which protects the password and stores the configuration
 * before EnterGame posts anything. A saved pair is read back from the configuration, revealed by
 * the vault and handed straight to EnterGame. The menu entries are a copy of the configuration, so
 * LoadLoginsMenu has to run before they first show and again after the saved pairs change.
 */
#include "session/AutorizePanel.h"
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

namespace {

constexpr int kWidth = 170, kHeight = 100;

QLineEdit* MakeEdit(QWidget* parent, const char* name, const QString& text, int y) {
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(QLatin1String(name));
    // Coordinates are relative to the group box: 8 + 146 = 154 of its 162 pixels, which leaves the
    // same 8 on the right.
    e->setGeometry(8, y, 146, 21);
    return e;
}

}  // namespace

AutorizePanel::AutorizePanel(QWidget* parent, ShellContext& ctx, std::filesystem::path keyFile)
    : PopupPanel(parent, "AutorizePanel", kWidth, kHeight),
      m_ctx(ctx),
      m_vault(std::move(keyFile)) {
    auto* box =
        MakeGroupBox(this, "XPGroupBox1", QStringLiteral("Авторизация:"), 4, 2, kWidth - 8, 72);
    m_newLogin = MakeEdit(box, "NewLogin", QStringLiteral("Логин"), 18);
    m_newPass = MakeEdit(box, "NewPass", QStringLiteral("Пароль"), 44);
    m_newPass->setEchoMode(QLineEdit::Password);
    m_xpButton1 = MakeButton(this, "XPButton1", QStringLiteral("Ok"), 55, 77, 60, 19);
    m_xpButton2 = MakeButton(this, "XPButton2", QStringLiteral("X"), kWidth - 17 - 4,
                             kHeight - 17 - 4, 17, 17);
    connect(m_xpButton1, &QPushButton::clicked, this, [this] { XPButton1Click(); });
    connect(m_xpButton2, &QPushButton::clicked, this, [this] { XPButton2Click(); });
    // NewLoginClick / NewPassClick and NewLoginKeyPress / NewPassKeyPress.
    m_newLogin->installEventFilter(this);
    m_newPass->installEventFilter(this);

    m_n2 = new QAction(QStringLiteral("Другой..."), this);
    m_n2->setObjectName(QStringLiteral("N2"));
    connect(m_n2, &QAction::triggered, this, [this] { N2Click(); });
    // Each lambda copies k, so every entry keeps its own slot number; slot 1 lands in element 0.
    // The entries stay hidden until LoadLoginsMenu finds a login for them.
    for (int k = 1; k <= saved_logins::kSlots; ++k) {
        QAction* a = new QAction(this);
        a->setObjectName(QStringLiteral("N0%1").arg(k));
        a->setVisible(false);
        connect(a, &QAction::triggered, this, [this, k] { N0Click(k); });
        m_n0[static_cast<std::size_t>(k - 1)] = a;
    }
}

// Searches by the name the constructor hands to PopupPanel and among direct children only, so a
// panel nested deeper is not found.
AutorizePanel* AutorizePanel::Find(const QWidget* panelHost) {
    return panelHost ? panelHost->findChild<AutorizePanel*>(QStringLiteral("AutorizePanel"),
                                                            Qt::FindDirectChildrenOnly)
                     : nullptr;
}

// The menu does not take ownership; the actions remain children of this panel and leave the menu
// when it is destroyed.
void AutorizePanel::AttachMenu(QMenu* n1) {
    n1->addAction(m_n2);
    for (QAction* a : m_n0)
        n1->addAction(a);
}

bool AutorizePanel::eventFilter(QObject* watched, QEvent* event) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit && (edit == m_newLogin || edit == m_newPass)) {
        // The press is not consumed: it still reaches the edit below, which takes the focus and
        // places the cursor.
        if (event->type() == QEvent::MouseButtonPress) {
            edit->clear();  // every click, not only the first: the typed text goes too
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                XPButton1Click();
                return true;
            }
        }
    }
    return PopupPanel::eventFilter(watched, event);
}

void AutorizePanel::N2Click() {
    show();
    raise();
}

void AutorizePanel::XPButton2Click() {
    hide();
}

void AutorizePanel::XPButton1Click() {
    std::string password = FromQString(m_newPass->text());
    SaveLogin(FromQString(m_newLogin->text()), password);
    WipeString(password);
}

// The current login is cleared first and set only after the post, so it stays empty when the
// version check stops the login. It is set before LoggedIn is emitted, so a slot that asks for
// CurrentLogin() gets the new name.
void AutorizePanel::EnterGame(const std::string& login, const std::string& password) {
    m_currentLogin.clear();
    if (!m_ctx.ieVersionOk) {
        m_ctx.dialogs.Message("Не корректная версия IE"_w);
        emit CloseRequested();
        return;
    }
    // The capital's entry script, whatever city the player lives in; the game sends the
    // character on to its own city.
    std::string body = EnterGameBody(login, password);
    m_ctx.webB.Post(m_ctx.settings.cities.Capital() + "enter.pl", "", body);
    WipeString(body);
    m_currentLogin = login;
    emit LoggedIn(login);
}

// The order matters: a password that cannot be protected leaves the configuration untouched, and a
// failed store returns before the login is sent.
void AutorizePanel::SaveLogin(const std::string& login, const std::string& password) {
    std::string protectedLine;
    try {
        protectedLine = m_vault.Protect(password);
    } catch (const VaultError& e) {
        // Never stored in clear: without the key nothing is saved and nothing is sent.
        m_ctx.dialogs.Error(e.what());
        return;
    }
    saved_logins::Push(m_ctx.config, login, protectedLine);
    if (!m_ctx.StoreConfig())
        return;
    EnterGame(login, password);
    LoadLoginsMenu();
    hide();
}

void AutorizePanel::LoadLoginsMenu() {
    for (int k = 1; k <= saved_logins::kSlots; ++k) {
        const std::string login = m_ctx.config.Read(saved_logins::LoginLine(k));
        QAction* a = N0(k);
        a->setText(MenuCaption(ToQString(login)));
        a->setVisible(!login.empty());
    }
}

// Bypasses SaveLogin, so entering with a saved pair neither reorders the pairs nor stores the
// configuration.
void AutorizePanel::N0Click(int k) {
    const std::string login = m_ctx.config.Read(saved_logins::LoginLine(k));
    PasswordVault::Revealed saved =
        m_vault.Reveal(m_ctx.config.Read(saved_logins::PasswordLine(k)));
    if (saved.failed)
        m_ctx.LogError("saved password cannot be read");
    EnterGame(login, saved.password);
    WipeString(saved.password);
}
