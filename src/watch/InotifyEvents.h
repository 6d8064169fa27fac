#pragma once
// Reading what an inotify descriptor has queued, for every part of the watch that watches folders.

#include <functional>
#include <sys/inotify.h>

// Reads every event queued on fd (opened with IN_NONBLOCK) until none is left, and hands each on
// in the order the kernel queued them. An interrupted read is taken up again.
void DrainInotify(int fd, const std::function<void(const struct inotify_event& event)>& each);
