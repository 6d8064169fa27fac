#include "watch/InotifyEvents.h"

#include <array>
#include <cerrno>
#include <unistd.h>

void DrainInotify(int fd, const std::function<void(const struct inotify_event& event)>& each)
{
    // Room for many events at once: a read hands over whole events only, as many as fit.
    alignas(struct inotify_event) std::array<char, 64 * 1024> buffer;
    for (;;) {
        const ssize_t length = ::read(fd, buffer.data(), buffer.size());
        if (length < 0 && errno == EINTR) continue;
        if (length <= 0) break;  // EAGAIN: everything there was has been read
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const struct inotify_event*>(buffer.data() + offset);
            offset += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
            each(*event);
        }
    }
}
