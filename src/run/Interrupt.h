#pragma once
// Ctrl-C and SIGTERM for the commands that file books: a pass ends before its next book, so that
// nothing is left half-filed and the journal stays whole, and a watch ends its wait.

#include "run/Console.h"  // g_organizeInterrupted: set by SIGINT and SIGTERM while a guard lives

#include <csignal>

// Catches SIGINT and SIGTERM for its lifetime and restores what was there before. The flag is
// cleared when the first guard of a nesting is made, so that a signal that came during an outer
// guard still counts inside an inner one.
class InterruptGuard {
public:
    // wakeFd: when not -1, the write end of a pipe that receives one byte per signal, so that an
    // event loop waiting on the read end wakes up.
    explicit InterruptGuard(int wakeFd = -1);
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

private:
    struct sigaction m_previousInt {};
    struct sigaction m_previousTerm {};
    int m_previousWakeFd;
    bool m_outermost;
};
