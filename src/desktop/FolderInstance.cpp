#include "desktop/FolderInstance.h"

#include "app/ShellContext.h"
#include "app/ShellHost.h"
#include "common/Cp1251.h"
#include "desktop/DesktopView.h"

#include <unistd.h>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMainWindow>
#include <QMessageBox>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace {

constexpr int kAnswerMs = 3000;  // a first program that does not answer by then is left alone
constexpr int kRetryMs = 50;     // between tries to reach a first program still starting
constexpr char kRaise[] = "raise\n";
constexpr char kRaised[] = "raised\n";

// Asks the program that holds the folder to show its window; true when it says it did. Only a
// process of this user is asked or believed; `why` says what went wrong otherwise.
bool AskToRaise(const QString& name, std::string& why) {
    QLocalSocket socket;
    // A first program that has just taken the lock may not listen yet: try again until the
    // answer time is up.
    QDeadlineTimer deadline(kAnswerMs);
    for (;;) {
        socket.connectToServer(name);
        if (socket.waitForConnected(int(deadline.remainingTime())))
            break;
        const auto error = socket.error();
        if ((error != QLocalSocket::ServerNotFoundError &&
             error != QLocalSocket::ConnectionRefusedError) ||
            deadline.remainingTime() <= kRetryMs) {
            why = socket.errorString().toStdString();
            return false;
        }
        socket.abort();
        QThread::msleep(kRetryMs);
    }
    const std::optional<uid_t> peer = desktop::PeerUser(int(socket.socketDescriptor()));
    if (peer != ::getuid()) {
        why = peer ? "the socket is user " + std::to_string(*peer) + "'s"
                   : "the socket's user is not known";
        return false;
    }
    socket.write(kRaise);
    if (!socket.waitForBytesWritten(kAnswerMs)) {
        why = "no answer";
        return false;
    }
    QByteArray answer;
    while (!answer.contains('\n') && socket.waitForReadyRead(kAnswerMs))
        answer += socket.readAll();
    if (answer != kRaised) {
        why = "no answer";
        return false;
    }
    return true;
}

}  // namespace

FolderInstance::FolderInstance(const std::filesystem::path& folder)
    : m_lock(folder), m_server(new QLocalServer(this)) {}

FolderInstance::~FolderInstance() = default;

QString FolderInstance::ServerName(const std::filesystem::path& folder, std::string* error) {
    // $XDG_RUNTIME_DIR, else a folder of ours in the temporary folder; either only when it is
    // the user's alone (Qt checks its owner and its rights), never a name in /tmp itself.
    const QString sockets = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (sockets.isEmpty()) {
        if (error)
            *error = "no runtime folder of this user's alone";
        return QString();
    }
    std::error_code ec;
    std::filesystem::path canonical = std::filesystem::canonical(folder, ec);
    if (ec)
        canonical = std::filesystem::absolute(folder);
    const QByteArray hash = QCryptographicHash::hash(QByteArray::fromStdString(canonical.string()),
                                                     QCryptographicHash::Sha256)
                                .toHex()
                                .left(24);
    return sockets + QStringLiteral("/varsel-lite-") + QString::fromLatin1(hash);
}

std::unique_ptr<FolderInstance> FolderInstance::Claim(const std::filesystem::path& folder) {
    std::unique_ptr<FolderInstance> self(new FolderInstance(folder));
    std::string why;
    const QString name = ServerName(folder, &why);
    if (self->m_lock.GetState() == desktop::FolderLock::State::Taken) {
        const bool raised = !name.isEmpty() && AskToRaise(name, why);
        const std::string where = std::filesystem::absolute(folder).string();
        if (raised)
            std::fprintf(stderr,
                         "varsel: the program already runs in %s; its window was brought to the "
                         "front.\n",
                         where.c_str());
        else
            std::fprintf(stderr,
                         "varsel: the program already runs in %s; it gave no answer to trust "
                         "(%s), so its window was not brought to the front.\n",
                         where.c_str(), why.c_str());
        if (!raised)
            QMessageBox::information(nullptr, QStringLiteral("Varsel - Lite"),
                                     QStringLiteral("Программа уже запущена в этой папке:\n") +
                                         QString::fromStdString(where) +
                                         QStringLiteral("\nЕё окно вызвать не удалось."));
        return nullptr;
    }
    // Without a lock (a folder we cannot write) there is nothing to guard, and no socket either.
    if (self->m_lock.GetState() == desktop::FolderLock::State::Held) {
        if (name.isEmpty())
            self->m_listenError = why;
        else
            self->Listen(name);
        if (!self->m_listenError.empty())
            std::fprintf(stderr,
                         "varsel: a second start in this folder cannot reach this one: %s\n",
                         self->m_listenError.c_str());
    }
    return self;
}

void FolderInstance::Listen(const QString& name) {
    // A socket left by a program that crashed is stale: the lock is ours now.
    desktop::RemoveStaleSocket(name.toStdString());
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name)) {
        m_listenError = name.toStdString() + ": " + m_server->errorString().toStdString();
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = m_server->nextPendingConnection()) {
            // Another user's process is not answered at all.
            if (desktop::PeerUser(int(s->socketDescriptor())) != ::getuid()) {
                s->abort();
                s->deleteLater();
                continue;
            }
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                if (!s->canReadLine()) {
                    if (s->bytesAvailable() > 64)
                        s->disconnectFromServer();  // not one of ours
                    return;
                }
                if (s->readLine(64) == kRaise) {
                    emit RaiseRequested();
                    s->write(kRaised);
                }
                s->disconnectFromServer();
            });
        }
    });
}

void FolderInstance::AskToRaiseLater(const std::filesystem::path& folder, QObject* context,
                                     std::function<void(bool raised)> done) {
    const QString name = ServerName(folder);
    if (name.isEmpty()) {
        QTimer::singleShot(0, context, [done] { done(false); });
        return;
    }
    auto* socket = new QLocalSocket(context);
    auto* limit = new QTimer(socket);
    auto answer = std::make_shared<QByteArray>();
    auto finished = std::make_shared<bool>(false);
    // Whatever comes first ends the question: the answer, an error, the time limit.
    const auto finish = [socket, done, finished](bool raised) {
        if (*finished)
            return;
        *finished = true;
        socket->abort();
        socket->deleteLater();
        done(raised);
    };
    limit->setSingleShot(true);
    QObject::connect(limit, &QTimer::timeout, socket, [finish] { finish(false); });
    QObject::connect(socket, &QLocalSocket::errorOccurred, socket, [finish] { finish(false); });
    QObject::connect(socket, &QLocalSocket::connected, socket, [socket, finish] {
        if (desktop::PeerUser(int(socket->socketDescriptor())) != ::getuid())
            return finish(false);
        socket->write(kRaise);
    });
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, answer, finish] {
        *answer += socket->read(64);
        if (answer->contains('\n') || answer->size() >= 64)
            finish(*answer == kRaised);
    });
    limit->start(kAnswerMs);
    socket->connectToServer(name);
}

void FolderInstance::LogListenFailure(ShellContext& ctx) const {
    if (!m_listenError.empty())
        ctx.LogError("Ошибка сокета: второй запуск в этой папке не вызовет это окно ("_w +
                     m_listenError + ")");
}

void FolderInstance::AttachTo(ShellHost& host) {
    connect(this, &FolderInstance::RaiseRequested, host.OwnerWindow(), [&host] {
        host.ShowMainWindow();
        if (DesktopView* view = DesktopView::Find(host.OwnerWindow()))
            view->ShowStatus(
                QStringLiteral("Программа уже запущена в этой папке: второй запуск закрыт."));
    });
}
