#include "termination.h"

#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {
int g_pipe[2] = {-1, -1};
volatile std::sig_atomic_t g_requested = 0;
QPointer<QSocketNotifier> g_notifier;
std::function<void(int)> g_action;

extern "C" void handler(int signal) {
    const int saved = errno;
    g_requested = 1;
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe already holds a request; the loop sees it.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &number, 1);
    errno = saved;
}

void readPending() {
    unsigned char numbers[16];
    int last = 0;
    for (;;) {
        const ssize_t n = ::read(g_pipe[0], numbers, sizeof numbers);
        if (n > 0) {
            last = numbers[n - 1];
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    if (last != 0 && g_action) g_action(last);
}
} // namespace

bool OnTerminationSignal(QObject* context, std::function<void(int)> onSignal) {
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::fprintf(stderr, "VED - IR: pipe2: %s\n", std::strerror(errno));
        return false;
    }
    g_action = std::move(onSignal);
    delete g_notifier;
    g_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, context);
    QObject::connect(g_notifier, &QSocketNotifier::activated, g_notifier, [] { readPending(); });

    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        if (::sigaction(signal, &action, nullptr) != 0) {
            std::fprintf(stderr, "VED - IR: sigaction(%d): %s\n", signal, std::strerror(errno));
            return false;
        }
    }
    return true;
}

bool TerminationRequested() {
    return g_requested != 0;
}
