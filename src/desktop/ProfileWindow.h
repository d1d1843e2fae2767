// Another character side by side: a dialog chooses a profile (an existing one or a new name) and
// the program starts for it as a process of its own, with the profile's own files and lock. A
// profile that already runs is brought to the front instead of being started twice.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class ShellHost;

// The profiles to choose from: the default one (an empty name) first, then the existing ones.
class ProfileDialog : public QDialog {
    Q_OBJECT
public:
    ProfileDialog(const std::vector<std::string>& existing, QWidget* parent = nullptr);

    // The profile chosen once accepted: a typed name before the selected entry; empty for the
    // default profile.
    [[nodiscard]] std::string Chosen() const { return m_chosen; }

    [[nodiscard]] QListWidget* List() const { return m_list; }
    [[nodiscard]] QLineEdit* NameEdit() const { return m_name; }
    [[nodiscard]] QPushButton* OpenButton() const { return m_open; }
    [[nodiscard]] QLabel* Problem() const { return m_problem; }

private:
    // A typed name that cannot be a profile's keeps the dialog open and says what can.
    void OpenChosen();

    QListWidget* m_list;
    QLineEdit* m_name;
    QLabel* m_problem;
    QPushButton* m_open;
    std::string m_chosen;
};

// Starts `program` with `arguments` as a process of its own; false with `error` when it could not.
using StartProgram =
    std::function<bool(const QString& program, const QStringList& arguments, QString& error)>;

// Opens a profile's window: the one of a program already running there, else a new program.
class ProfileWindow : public QObject {
    Q_OBJECT
public:
    struct Setup {
        std::filesystem::path userData;   // the default profile's folder (UserDataFolder)
        std::filesystem::path ownFolder;  // this program's folder; empty when there is none
        QString program;                  // the program to start: this one's own file
        StartProgram start;               // null: QProcess::startDetached
    };
    ProfileWindow(Setup setup, QObject* parent);

    // The arguments that start the program for `profile` (empty: the default one).
    [[nodiscard]] static QStringList ArgumentsFor(const std::string& profile);

    enum class Outcome {
        Started,      // a new program runs for the profile
        Raised,       // its program ran already and brought its window to the front
        AlreadyHere,  // it is this program's own profile
        Failed,       // no window: the program could not be started
    };
    Q_ENUM(Outcome)

    [[nodiscard]] const std::filesystem::path& UserData() const { return m_setup.userData; }

    // Brings up the window of `profile`; the outcome comes as Reported.
    void Open(const std::string& profile);

signals:
    // What came of Open, and in words for the status line.
    void Reported(ProfileWindow::Outcome outcome, const QString& text);

private:
    void StartNew(const std::string& profile);

    Setup m_setup;
};

// The menu "Авторизация" gets "Другой персонаж в новом окне…": the dialog, then Open; the
// outcome goes to the status line.
void WireProfileWindow(ShellHost& host);

// --choose-profile: shows the dialog alone, then brings up the chosen profile's window of
// `program` (started by `start`, QProcess::startDetached when null); `done(status)` at the end,
// from the event loop. What came of it is one line on the error output; a failure is also said
// in a box, and `done` waits for it.
void ChooseProfileAndStart(const std::filesystem::path& userData, const QString& program,
                           const StartProgram& start, std::function<void(int status)> done);
