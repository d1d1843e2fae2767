#include "desktop/FolderInstance.h"

#include "app/ShellHost.h"
#include "desktop/DesktopView.h"

#include <unistd.h>
#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMainWindow>
#include <QMessageBox>
#include <cstdio>

namespace {

constexpr int kAnswerMs = 3000;  // a first program that does not answer by then is left alone
constexpr char kRaise[] = "raise\n";
constexpr char kRaised[] = "raised\n";

// Asks the program that holds the folder to show its window; true when it says it did.
bool AskToRaise(const QString& name) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(kAnswerMs))
        return false;
    socket.write(kRaise);
    if (!socket.waitForBytesWritten(kAnswerMs))
        return false;
    QByteArray answer;
    while (!answer.contains('\n') && socket.waitForReadyRead(kAnswerMs))
        answer += socket.readAll();
    return answer == kRaised;
}

}  // namespace

FolderInstance::FolderInstance(const std::filesystem::path& folder)
    : m_lock(folder), m_server(new QLocalServer(this)) {}

FolderInstance::~FolderInstance() = default;

QString FolderInstance::ServerName(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::path canonical = std::filesystem::canonical(folder, ec);
    if (ec)
        canonical = std::filesystem::absolute(folder);
    const QByteArray hash = QCryptographicHash::hash(QByteArray::fromStdString(canonical.string()),
                                                     QCryptographicHash::Sha256)
                                .toHex()
                                .left(24);
    return QStringLiteral("varsel-lite-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash));
}

std::unique_ptr<FolderInstance> FolderInstance::Claim(const std::filesystem::path& folder) {
    std::unique_ptr<FolderInstance> self(new FolderInstance(folder));
    const QString name = ServerName(folder);
    if (self->m_lock.GetState() == desktop::FolderLock::State::Taken) {
        const bool raised = AskToRaise(name);
        const std::string where = std::filesystem::absolute(folder).string();
        std::fprintf(stderr, "varsel: the program already runs in %s%s\n", where.c_str(),
                     raised ? "; its window was brought to the front." : ".");
        if (!raised)
            QMessageBox::information(nullptr, QStringLiteral("Varsel - Lite"),
                                     QStringLiteral("Программа уже запущена в этой папке:\n") +
                                         QString::fromStdString(where));
        return nullptr;
    }
    // A socket left by a program that crashed is stale: the lock is ours now. Without a lock
    // (a folder we cannot write) there is nothing to guard, and no socket either.
    if (self->m_lock.GetState() == desktop::FolderLock::State::Held) {
        QLocalServer::removeServer(name);
        self->m_server->setSocketOptions(QLocalServer::UserAccessOption);
        if (self->m_server->listen(name)) {
            FolderInstance* raw = self.get();
            connect(self->m_server, &QLocalServer::newConnection, raw, [raw] {
                while (QLocalSocket* s = raw->m_server->nextPendingConnection()) {
                    connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
                    connect(s, &QLocalSocket::readyRead, raw, [raw, s] {
                        if (!s->canReadLine()) {
                            if (s->bytesAvailable() > 64)
                                s->disconnectFromServer();  // not one of ours
                            return;
                        }
                        if (s->readLine(64) == kRaise) {
                            emit raw->RaiseRequested();
                            s->write(kRaised);
                        }
                        s->disconnectFromServer();
                    });
                }
            });
        }
    }
    return self;
}

void FolderInstance::AttachTo(ShellHost& host) {
    connect(this, &FolderInstance::RaiseRequested, host.MainWindow(), [&host] {
        host.ShowMainWindow();
        if (DesktopView* view = DesktopView::Find(host.MainWindow()))
            view->ShowStatus(
                QStringLiteral("Программа уже запущена в этой папке: второй запуск закрыт."));
    });
}
