#pragma once
// Transfer seams that answer as FAT and exFAT through FUSE do: the no-replace rename says
// EINVAL, links say EPERM and unnamed temporary files EOPNOTSUPP.

#include "organize/transfer/SafeTransfer.h"

#include <atomic>
#include <cerrno>
#include <functional>
#include <utility>

// Seams that refuse the three better ways, and count how often each was asked.
struct Refusals {
    std::atomic<int> renames{0};
    std::atomic<int> links{0};
    std::atomic<int> unnamed{0};

    TransferSeams Seams(std::function<void(TransferStep)> step = {})
    {
        TransferSeams seams;
        seams.openUnnamed = [this](int) {
            ++unnamed;
            errno = EOPNOTSUPP;
            return -1;
        };
        seams.renameNoReplace = [this](const char*, const char*) {
            ++renames;
            errno = EINVAL;
            return -1;
        };
        seams.link = [this](const char*, const char*) {
            ++links;
            errno = EPERM;
            return -1;
        };
        seams.step = std::move(step);
        return seams;
    }
};
