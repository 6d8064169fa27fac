#include "run/Interrupt.h"

#include "organize/transfer/FileCopy.h"

#include <cerrno>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_wakeFd = -1;
int g_guards = 0;

extern "C" void OnInterrupt(int)
{
    g_organizeInterrupted = 1;
    const int fd = g_wakeFd;
    if (fd >= 0) {
        const int saved = errno;
        const char byte = 1;
        // A full pipe already holds a wake-up; nothing is lost when this write fails.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
        errno = saved;
    }
}

}  // namespace

InterruptGuard::InterruptGuard(int wakeFd) : m_previousWakeFd(g_wakeFd), m_outermost(g_guards == 0)
{
    if (m_outermost) g_organizeInterrupted = 0;
    ++g_guards;
    if (wakeFd >= 0) g_wakeFd = wakeFd;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // A call that waits is not restarted after the signal, so nothing can hold the pass; a copy
    // under way is abandoned, leaving nothing behind.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, &m_previousInt);
    sigaction(SIGTERM, &action, &m_previousTerm);
    SetTransferCancelFlag(&g_organizeInterrupted);
}

InterruptGuard::~InterruptGuard()
{
    if (m_outermost) SetTransferCancelFlag(nullptr);
    sigaction(SIGINT, &m_previousInt, nullptr);
    sigaction(SIGTERM, &m_previousTerm, nullptr);
    g_wakeFd = m_previousWakeFd;
    --g_guards;
}
