#pragma once
// The signals that ask a program to end (SIGTERM, SIGINT, SIGHUP) brought into the message loop: the
// signal handler only writes the signal's number into a pipe, which a socket notifier of the main
// thread reads; the program then ends in its own orderly way (a run cancelled, the file it was writing
// dropped, its log saved, the database connection closed) instead of dying in the middle or going on
// with a dead connection.
#include <QObject>

#include <functional>

// Installs the handlers of the three signals and calls `onSignal` with the signal's number on the
// thread of `context`, from its message loop, while `context` lives. A later call replaces the
// action. Install it after the database client has been loaded and connected: the client sets
// handlers of its own for SIGINT and SIGTERM that shut its connections down and leave the process
// running, and these replace them. Returns false (with the reason on the standard error output)
// when the pipe or a handler cannot be set up.
bool OnTerminationSignal(QObject* context, std::function<void(int)> onSignal);

// Whether one of the three signals has arrived since the handlers were installed.
bool TerminationRequested();

// One round of the message loop for a window that waits (for the database): it stays drawn, its timers
// and the termination signals run, and so does a close of a window (the main window's close box ends
// the program). What the user does with keys, buttons, the wheel and shortcuts is dropped, so that
// nothing starts in the middle of the waiting call; a release whose press came before the wait still
// arrives. Input is not held back for later: under X a close box counts as input, and a close held
// back until a message box has blocked its window would be lost.
void ProcessEventsWhileWaiting();
// Whether a window's code is waiting in ProcessEventsWhileWaiting: what runs now runs in the middle of
// that code's call.
bool InWaitingRound();
