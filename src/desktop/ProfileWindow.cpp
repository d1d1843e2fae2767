/*
 * Lets the user pick a profile and brings up its window, raising a program that already runs there
 * or starting a new process. The dialog settles on a name, empty for the default profile, and its
 * accepted signal hands that name to Open, which answers through the Reported signal and not by a
 * return value. Two callers join these parts: a menu entry that sends the text to the status line,
 * and a standalone chooser that turns the outcome into a status number.
 */
#include "desktop/ProfileWindow.h"

#include "app/CommandLine.h"
#include "app/Controls.h"
#include "app/ProgramIdentity.h"
#include "app/ShellContext.h"
#include "app/ShellHost.h"
#include "app/ShellPlaces.h"
#include "desktop/DesktopView.h"
#include "desktop/FolderInstance.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>

namespace fs = std::filesystem;

namespace {

// How a message names a profile: as its subject, and after "для".
QString ProfileWords(const std::string& profile) {
    return profile.empty() ? QStringLiteral("Основной профиль")
                           : QStringLiteral("Профиль «%1»").arg(QString::fromStdString(profile));
}
QString ForProfileWords(const std::string& profile) {
    return profile.empty() ? QStringLiteral("основного профиля")
                           : QStringLiteral("профиля «%1»").arg(QString::fromStdString(profile));
}

bool StartDetached(const QString& program, const QStringList& arguments, QString& error) {
    // The object only carries the settings: a detached process does not belong to it and runs on
    // after it is destroyed here.
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // Its own folder comes from its arguments; its output is not ours to keep.
    process.setStandardOutputFile(QProcess::nullDevice());
    if (process.startDetached())
        return true;
    // Written on failure only, so a caller reads it after a false result.
    error = process.errorString();
    return false;
}

}  // namespace

ProfileDialog::ProfileDialog(const std::vector<std::string>& existing, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("ProfileDialog"));
    setWindowTitle(QStringLiteral("Другой персонаж в новом окне"));
    auto* layout = new QVBoxLayout(this);

    auto* listCaption = new QLabel(QStringLiteral("Профиль:"), this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("ProfileList"));
    m_list->setAccessibleName(QStringLiteral("Профиль"));
    listCaption->setBuddy(m_list);
    auto* defaultEntry = new QListWidgetItem(QStringLiteral("(основной)"), m_list);
    // The name travels in UserRole, apart from the caption: the default entry carries an empty
    // name, so a profile really called "(основной)" would still be told from it.
    defaultEntry->setData(Qt::UserRole, QString());
    for (const std::string& name : existing) {
        auto* entry = new QListWidgetItem(QString::fromStdString(name), m_list);
        entry->setData(Qt::UserRole, QString::fromStdString(name));
    }
    // The default profile is preselected, so confirming the dialog untouched chooses it.
    m_list->setCurrentRow(0);

    auto* nameCaption = new QLabel(QStringLiteral("Или новый профиль:"), this);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("ProfileName"));
    m_name->setAccessibleName(QStringLiteral("Новый профиль"));
    // This only stops input at 64 characters; the other rules for a name are checked in
    // OpenChosen.
    m_name->setMaxLength(64);
    nameCaption->setBuddy(m_name);

    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("ProfileProblem"));
    m_problem->setWordWrap(true);
    m_problem->hide();

    auto* buttons = new QDialogButtonBox(this);
    m_open = buttons->addButton(QStringLiteral("Открыть"), QDialogButtonBox::AcceptRole);
    m_open->setObjectName(QStringLiteral("ProfileOpen"));
    m_open->setAccessibleName(m_open->text());
    m_open->setDefault(true);
    QPushButton* cancel =
        buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("ProfileCancel"));
    cancel->setAccessibleName(cancel->text());
    connect(buttons, &QDialogButtonBox::accepted, this, &ProfileDialog::OpenChosen);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Activating an entry confirms at once. The name field is cleared first because OpenChosen
    // prefers typed text: with "B" typed, activating "A" would otherwise open B.
    connect(m_list, &QListWidget::itemActivated, this, [this] {
        m_name->clear();
        OpenChosen();
    });

    layout->addWidget(listCaption);
    layout->addWidget(m_list);
    layout->addWidget(nameCaption);
    layout->addWidget(m_name);
    layout->addWidget(m_problem);
    layout->addWidget(buttons);
}

void ProfileDialog::OpenChosen() {
    // A field holding only spaces counts as empty and leaves the choice to the list; " second "
    // becomes "second".
    const QString typed = m_name->text().trimmed();
    if (!typed.isEmpty()) {
        const std::string name = typed.toStdString();
        if (!ProfileNameAllowed(name)) {
            m_problem->setText(QStringLiteral(
                "Такое имя профиля не подходит: от 1 до 64 знаков, без «/» и управляющих знаков, "
                "не «.» и не «..», не с «-» в начале."));
            m_problem->setAccessibleName(m_problem->text());
            m_problem->show();
            m_name->setFocus();
            return;
        }
        m_chosen = name;
    } else {
        // With no current entry the name stays empty, which means the default profile.
        const QListWidgetItem* entry = m_list->currentItem();
        m_chosen = entry ? entry->data(Qt::UserRole).toString().toStdString() : std::string();
    }
    // Comes after m_chosen is set, because the handlers of accepted read Chosen() during this
    // call.
    accept();
}

ProfileWindow::ProfileWindow(Setup setup, QObject* parent)
    : QObject(parent), m_setup(std::move(setup)) {
    // Filling in a null starter once here lets StartNew call it without a check.
    if (!m_setup.start)
        m_setup.start = StartDetached;
}

// The result is a list of exactly one word: an empty name gives "--user-data", and "second" gives
// "--profile=second".
QStringList ProfileWindow::ArgumentsFor(const std::string& profile) {
    // One word with "=": a name can never be taken for an option of its own.
    if (profile.empty())
        return {QStringLiteral("--user-data")};
    return {QStringLiteral("--profile=") + QString::fromStdString(profile)};
}

// Works through the cases from cheapest to slowest: no base folder, an unfit name, this program's
// own folder, a folder that does not exist, and last a question to whatever runs in the folder.
// The order matters, since each step relies on the ones before it having been ruled out.
void ProfileWindow::Open(const std::string& profile) {
    if (m_setup.userData.empty()) {
        emit Reported(Outcome::Failed,
                      QStringLiteral("Нет папки для профилей: не заданы XDG_DATA_HOME и HOME."));
        return;
    }
    // The name becomes part of a path and of an argument, so it is checked here too and not only
    // in the dialog. An empty name skips the check, as it stands for the default profile.
    if (!profile.empty() && !ProfileNameAllowed(profile)) {
        emit Reported(Outcome::Failed, QStringLiteral("Такое имя профиля не подходит."));
        return;
    }
    const fs::path folder =
        profile.empty() ? m_setup.userData : ProfileFolder(m_setup.userData, profile);
    std::error_code ec;
    // Compares the folders themselves and not their spelling, so a path through a symbolic link
    // still matches. On an error, such as a missing folder, the call gives false instead of
    // throwing, and the next check takes over. Without this step the program would ask itself to
    // raise its window.
    if (!m_setup.ownFolder.empty() && fs::equivalent(folder, m_setup.ownFolder, ec)) {
        emit Reported(Outcome::AlreadyHere,
                      ProfileWords(profile) + QStringLiteral(" открыт в этом окне."));
        return;
    }
    // Nothing can be running in a folder that does not exist, so there is nobody to ask.
    if (!fs::is_directory(folder, ec)) {
        StartNew(profile);
        return;
    }
    // A profile's folder admits one program: one that runs there shows its window instead.
    FolderInstance::AskToRaiseLater(folder, this, [this, profile](bool raised) {
        // The answer may come after Open has returned, when the caller's string is gone; hence the
        // lambda holds its own copy of the profile name.
        if (raised)
            emit Reported(Outcome::Raised,
                          ProfileWords(profile) + QStringLiteral(" уже открыт: его окно выведено "
                                                                 "вперёд."));
        else
            StartNew(profile);
    });
}

// Started means that the process was launched, not that its window is already visible; the error
// text is used only in the failure message.
void ProfileWindow::StartNew(const std::string& profile) {
    QString error;
    if (m_setup.start(m_setup.program, ArgumentsFor(profile), error))
        emit Reported(Outcome::Started,
                      ProfileWords(profile) + QStringLiteral(" открывается в новом окне."));
    else
        emit Reported(Outcome::Failed, QStringLiteral("Программа для ") + ForProfileWords(profile) +
                                           QStringLiteral(" не запустилась: ") + error);
}

void WireProfileWindow(ShellHost& host) {
    QMainWindow* window = host.OwnerWindow();
    // The values follow the order of Setup: base folder, own folder, program, starter. The null
    // starter is replaced in the constructor, and the window as parent ends the opener's life
    // together with its own.
    auto* opener = new ProfileWindow(
        {UserDataFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME")),
         host.Context().programDir, QCoreApplication::applicationFilePath(), nullptr},
        window);
    opener->setObjectName(QStringLiteral("ProfileWindow"));
    auto* item = new QAction(MenuCaption(QStringLiteral("Другой персонаж в новом окне…")), window);
    item->setObjectName(QStringLiteral("OtherCharacterWindow"));
    host.AddMenuEntries(MenuPlace::ProfileWindow, {item});
    QObject::connect(item, &QAction::triggered, opener, [window, opener] {
        // The profiles are listed anew at each click, so one created since the last time appears.
        auto* dialog = new ProfileDialog(ExistingProfiles(opener->UserData()), window);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // The dialog still exists when this runs: deletion on close is deferred to the event loop,
        // so Chosen() can be read.
        QObject::connect(dialog, &QDialog::accepted, opener,
                         [opener, dialog] { opener->Open(dialog->Chosen()); });
        // Returns at once while the dialog blocks its parent window, so the choice arrives through
        // the signal above.
        dialog->open();
    });
    QObject::connect(opener, &ProfileWindow::Reported, window,
                     [window](ProfileWindow::Outcome, const QString& text) {
                         // The view is looked up at each report; without one the text is not
                         // shown.
                         if (DesktopView* view = DesktopView::Find(window))
                             view->ShowStatus(text);
                     });
}

// Ends in one of three ways: a cancelled dialog gives status 0, a started or raised program gives
// 0, and a failure gives 1 once its box is closed.
void ChooseProfileAndStart(const fs::path& userData, const QString& program,
                           const StartProgram& start, std::function<void(int status)> done) {
    auto* dialog = new ProfileDialog(ExistingProfiles(userData));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // With an empty own folder, Open skips its comparison and cannot report AlreadyHere. There is
    // no parent, so both the rejected and the Reported handler must delete the opener.
    auto* opener = new ProfileWindow({userData, {}, program, start}, nullptr);
    QObject::connect(dialog, &QDialog::rejected, opener, [opener, done] {
        opener->deleteLater();
        done(0);
    });
    QObject::connect(dialog, &QDialog::accepted, opener,
                     [opener, dialog] { opener->Open(dialog->Chosen()); });
    QObject::connect(opener, &ProfileWindow::Reported, opener,
                     [opener, done](ProfileWindow::Outcome outcome, const QString& text) {
                         // Deferred, because the signal is emitted from inside a method of the
                         // opener, which must not be destroyed while it still runs.
                         opener->deleteLater();
                         std::fprintf(stderr, "varsel: %s\n", text.toLocal8Bit().constData());
                         if (outcome != ProfileWindow::Outcome::Failed)
                             return done(0);
                         auto* box = new QMessageBox(QMessageBox::Warning, ProgramCaption(), text);
                         box->setObjectName(QStringLiteral("ProfileStartFailed"));
                         box->setAttribute(Qt::WA_DeleteOnClose);
                         // Captures only done, as the opener may be gone by the time the box is
                         // closed.
                         QObject::connect(box, &QDialog::finished, [done] { done(1); });
                         box->show();
                     });
    dialog->show();
}
