#include "organize/fs/FileChecks.h"

#include "organize/fs/Descriptor.h"

#include <QByteArray>

#include <xxhash.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ExistingFile CompareWithExisting(const QString& book, const QString& existing)
{
    const UniqueFd a = UniqueFd::ForReading(book), b = UniqueFd::ForReading(existing);
    struct stat sa {
    }, sb{};
    if (!a.Valid() || !b.Valid() || ::fstat(a.Get(), &sa) != 0 || ::fstat(b.Get(), &sb) != 0)
        return ExistingFile::Unknown;
    if (!S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode)) return ExistingFile::Unknown;
    if (sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino) return ExistingFile::SameBook;
    switch (CompareBytes(a.Get(), b.Get())) {
    case Bytes::Same: return ExistingFile::SameBook;
    case Bytes::Different: return ExistingFile::DifferentFile;
    case Bytes::Unreadable: break;
    }
    return ExistingFile::Unknown;
}

OpenWriters OtherWriters(int descriptor)
{
    // The system refuses a read lease while any process has the file open for writing; the lease
    // is given back at once. A writer that opens the file in between makes the system signal the
    // lease holder: SIGURG, which does nothing unless handled, rather than SIGIO, which would end
    // this process.
    if (::fcntl(descriptor, F_SETSIG, SIGURG) != 0) return OpenWriters::Unknown;
    if (::fcntl(descriptor, F_SETLEASE, F_RDLCK) != 0)
        return errno == EAGAIN ? OpenWriters::Some : OpenWriters::Unknown;
    ::fcntl(descriptor, F_SETLEASE, F_UNLCK);
    return OpenWriters::None;
}

std::optional<quint64> ContentHash(int descriptor)
{
    const std::unique_ptr<XXH3_state_t, XXH_errorcode (*)(XXH3_state_t*)> state(XXH3_createState(), XXH3_freeState);
    if (!state || XXH3_64bits_reset(state.get()) != XXH_OK) return std::nullopt;
    constexpr size_t kChunk = 1 << 16;
    QByteArray buffer(kChunk, Qt::Uninitialized);
    for (off_t offset = 0;;) {
        const ssize_t n = ReadFully(descriptor, buffer.data(), kChunk, offset);
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        XXH3_64bits_update(state.get(), buffer.constData(), static_cast<size_t>(n));
        offset += n;
    }
    return XXH3_64bits_digest(state.get());
}
