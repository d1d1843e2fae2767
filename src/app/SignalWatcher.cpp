/*
 * OnSignal does nothing but write the signal number to a pipe, since few calls are allowed inside
 * a signal handler; a notifier on the read end then emits terminationRequested from the event
 * loop.
 */
#include "app/SignalWatcher.h"

#include <fcntl.h>
#include <unistd.h>
#include <QSocketNotifier>
#include <csignal>

namespace {

int s_pipe[2] = {-1, -1};

void OnSignal(int sig) {
    const char c = char(sig);
    [[maybe_unused]] const auto n = ::write(s_pipe[1], &c, 1);
}

}  // namespace

SignalWatcher::SignalWatcher(QObject* parent) : QObject(parent) {
    if (::pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(s_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char buf[16];
        // Empties the pipe, or the notifier would fire again for the same bytes. The read end is
        // non-blocking, so the loop ends once nothing is left.
        while (::read(s_pipe[0], buf, sizeof buf) > 0) {
        }
        emit terminationRequested();
    });
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &sa, nullptr);
}

SignalWatcher::~SignalWatcher() {
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &sa, nullptr);
}
