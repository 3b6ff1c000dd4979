/*
 * Brings termination signals into the Qt message loop. The handler sets a flag and writes the
 * signal's number into a non-blocking pipe. A socket notifier owned by `context` watches the
 * pipe's read end and calls readPending in that object's thread, which passes the number to the
 * stored action. Separately, ProcessEventsWhileWaiting installs an input filter on the application
 * while any waiting round is running, counting nested rounds in g_waits.
 */
#include "termination.h"

#include <QCoreApplication>
#include <QEvent>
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

// Saves and restores errno because the write can change it, and the code the signal interrupted
// may be about to read it.
extern "C" void handler(int signal) {
    const int saved = errno;
    g_requested = 1;
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe already holds a request; the loop sees it.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &number, 1);
    errno = saved;
}

// Reads until the non-blocking pipe is empty and calls the action once with the last number only:
// a pipe holding two numbers gives one call, with the second.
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

// Drops what the user does while a window waits (see ProcessEventsWhileWaiting).
class InputDuringWait : public QObject {
  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            // Only input that came from the window system is dropped; events the program posts or
            // sends itself still pass.
            return event->spontaneous();
        case QEvent::Shortcut: // a key's action (a mnemonic, a menu's shortcut)
            return true;
        default:
            return QObject::eventFilter(watched, event);
        }
    }
};
int g_waits = 0; // nested rounds
} // namespace

bool OnTerminationSignal(QObject* context, std::function<void(int)> onSignal) {
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::fprintf(stderr, "VED - IR: pipe2: %s\n", std::strerror(errno));
        return false;
    }
    g_action = std::move(onSignal);
    // A notifier from an earlier call is deleted so that two notifiers never read the same pipe;
    // the QPointer is null if its context already deleted it.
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

void ProcessEventsWhileWaiting() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    static InputDuringWait* filter = nullptr;
    if (!filter) filter = new InputDuringWait; // lives as long as the process
    // Only the outermost round installs the filter, and the destructor of Round removes it when
    // that round ends, also when processEvents throws.
    if (g_waits++ == 0) app->installEventFilter(filter);
    struct Round {
        QCoreApplication* app;
        ~Round() {
            if (--g_waits == 0) app->removeEventFilter(filter);
        }
    } round{app};
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool InWaitingRound() {
    return g_waits > 0;
}
