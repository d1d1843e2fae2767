// One program per folder: two programs storing one config.ex would lose each other's changes.
// The first start in a folder holds its lock file and answers later starts on a local socket;
// a later start asks it to bring its window to the front, says so, and ends before it touches
// any file of the folder.
#pragma once

#include "desktop/DesktopCore.h"

#include <QObject>
#include <QString>
#include <filesystem>
#include <memory>

class QLocalServer;
class ShellHost;

class FolderInstance : public QObject {
    Q_OBJECT
public:
    // This process's claim on `folder`; null when another program runs there (it has been
    // asked to show its window and the user has been told): the caller then ends.
    static std::unique_ptr<FolderInstance> Claim(const std::filesystem::path& folder);
    ~FolderInstance() override;

    // A later start in the folder brings `host`'s window back and says why.
    void AttachTo(ShellHost& host);

    // The local socket of a folder: the user's and the folder's own.
    [[nodiscard]] static QString ServerName(const std::filesystem::path& folder);

signals:
    void RaiseRequested();

private:
    explicit FolderInstance(const std::filesystem::path& folder);

    desktop::FolderLock m_lock;
    QLocalServer* m_server;
};
