// One program per folder: two programs storing one config.ex would lose each other's changes.
// The first start in a folder holds its lock file and answers later starts on a local socket;
// a later start asks it to bring its window to the front, says so, and ends before it touches
// any file of the folder. The socket lives where only this user can put one, and each side
// talks only to a process of the same user.
#pragma once

#include "desktop/DesktopCore.h"

#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class QLocalServer;
class ShellHost;
struct ShellContext;

class FolderInstance : public QObject {
    Q_OBJECT
public:
    // This process's claim on `folder`; null when another program runs there (it has been
    // asked to show its window and the user has been told): the caller then ends.
    static std::unique_ptr<FolderInstance> Claim(const std::filesystem::path& folder);
    ~FolderInstance() override;

    // A later start in the folder brings `host`'s window back and says why.
    void AttachTo(ShellHost& host);

    // Logs why a later start could not reach this program, when its socket could not be made
    // (after the start-up, which begins the error log anew).
    void LogListenFailure(ShellContext& ctx) const;

    // Asks the program that runs in `folder`, if one does, to bring its window to the front,
    // without waiting on this thread: `done(true)` once it says it did, `done(false)` when no
    // program of this user answers within 3 s. Nothing is called once `context` is gone.
    static void AskToRaiseLater(const std::filesystem::path& folder, QObject* context,
                                std::function<void(bool raised)> done);

    // The local socket of a folder: the user's and the folder's own, in a folder no other user
    // can write; empty, with `error` saying why, when there is no such folder.
    [[nodiscard]] static QString ServerName(const std::filesystem::path& folder,
                                            std::string* error = nullptr);

signals:
    void RaiseRequested();

private:
    explicit FolderInstance(const std::filesystem::path& folder);

    void Listen(const QString& name);

    desktop::FolderLock m_lock;
    QLocalServer* m_server;
    std::string m_listenError;  // empty while later starts can reach this program
};
