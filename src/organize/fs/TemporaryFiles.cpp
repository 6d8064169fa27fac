#include "organize/fs/TemporaryFiles.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kPrefix[] = ".varnok-";
constexpr char kSuffix[] = ".part";
constexpr size_t kRandomLength = 6;  // what mkostemps fills in

// The whole content of a reservation. A book is a ZIP archive and begins with "PK", so no book
// reads like this.
constexpr char kReservationText[] = "varnok: name held while a book is written here; not a book\n";
constexpr off_t kReservationSize = sizeof kReservationText - 1;

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Takes the lock without waiting. True when this descriptor holds it now.
bool TryLock(int fd)
{
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        if (errno != EINTR) return false;
    return true;
}

QByteArray Join(const QByteArray& folder, const QByteArray& name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// Whether the file open as fd is a reservation, by its size and its text.
bool HoldsReservationText(int fd, const struct stat& st)
{
    if (!S_ISREG(st.st_mode) || st.st_size != kReservationSize) return false;
    char text[kReservationSize];
    ssize_t got = 0;
    while (got < kReservationSize) {
        const ssize_t n = ::pread(fd, text + got, static_cast<size_t>(kReservationSize - got), got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += n;
    }
    return std::memcmp(text, kReservationText, kReservationSize) == 0;
}

// Opens whatever stands at path for a look, never following a link and never waiting on a
// FIFO. -1 when there is nothing to open.
int OpenForLook(const QByteArray& path)
{
    return ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

// The names a dry run tried inside its probe folder are empty folders; a kill may leave one.
void RemoveEmptyFoldersIn(const QByteArray& folder)
{
    std::vector<QByteArray> names;
    DIR* dir = ::opendir(folder.constData());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    ::closedir(dir);
    for (const QByteArray& name : names) ::rmdir(Join(folder, name).constData());
}

}  // namespace

bool IsTemporaryName(const char* name)
{
    const size_t length = std::strlen(name);
    const size_t prefix = sizeof kPrefix - 1;
    const size_t suffix = sizeof kSuffix - 1;
    if (length != prefix + kRandomLength + suffix) return false;
    if (std::memcmp(name, kPrefix, prefix) != 0 || std::memcmp(name + prefix + kRandomLength, kSuffix, suffix) != 0)
        return false;
    for (size_t i = prefix; i < prefix + kRandomLength; ++i) {
        const char c = name[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

TemporaryFile MakeTemporaryFile(const QByteArray& folder)
{
    TemporaryFile made;
    // A cleaner in another process may take a new file for a leftover in the moment between its
    // making and its locking; then this process cannot lock it, or finds its name gone after
    // locking, and simply makes another one.
    for (int attempt = 0; attempt < 16; ++attempt) {
        QByteArray path = Join(folder, QByteArray(kPrefix) + QByteArray(kRandomLength, 'X') + kSuffix);
        const int fd = ::mkostemps(path.data(), sizeof kSuffix - 1, O_CLOEXEC);
        if (fd < 0) {
            made.error = errno;
            return made;
        }
        struct stat own, named;
        if (TryLock(fd) && ::fstat(fd, &own) == 0 && ::lstat(path.constData(), &named) == 0 && SameFile(own, named)) {
            made.fd = fd;
            made.path = path;
            return made;
        }
        ::close(fd);
    }
    made.error = EBUSY;
    return made;
}

int ClearStaleTemporaries(const QByteArray& folder, const std::vector<QByteArray>& names)
{
    int removed = 0;
    for (const QByteArray& name : names) {
        if (!IsTemporaryName(name.constData())) continue;
        const QByteArray path = Join(folder, name);
        const int fd = OpenForLook(path);
        if (fd < 0) continue;
        struct stat own, named;
        // Locked by this look, so no writer holds it, and still the file at that name.
        if (::fstat(fd, &own) == 0 && (S_ISREG(own.st_mode) || S_ISDIR(own.st_mode)) && TryLock(fd) &&
            ::lstat(path.constData(), &named) == 0 && SameFile(own, named)) {
            // A folder (a dry run's probe) goes only with what rmdir takes: empty folders.
            if (S_ISDIR(own.st_mode)) RemoveEmptyFoldersIn(path);
            const int gone = S_ISDIR(own.st_mode) ? ::rmdir(path.constData()) : ::unlink(path.constData());
            if (gone == 0) ++removed;
        }
        ::close(fd);
    }
    return removed;
}

int ClearStaleTemporaries(const QByteArray& folder)
{
    std::vector<QByteArray> names;
    DIR* dir = ::opendir(folder.constData());
    if (!dir) return 0;
    while (const dirent* entry = ::readdir(dir))
        if (IsTemporaryName(entry->d_name)) names.emplace_back(entry->d_name);
    ::closedir(dir);
    return ClearStaleTemporaries(folder, names);
}

int ReserveName(const QByteArray& target, int& fd)
{
    fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    // Nobody else can know the file yet: the lock is free, and the text follows it, so that a
    // file with the text is always held until its writer ends.
    int error = 0;
    if (!TryLock(fd)) {
        error = errno;
    } else {
        off_t written = 0;
        while (written < kReservationSize) {
            const ssize_t n = ::write(fd, kReservationText + written, static_cast<size_t>(kReservationSize - written));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                error = n < 0 ? errno : EIO;
                break;
            }
            written += n;
        }
    }
    if (error == 0) return 0;
    DropReservation(fd, target);
    fd = -1;
    return error;
}

bool ReservationIntact(int fd, const QByteArray& target)
{
    struct stat own, named;
    return ::fstat(fd, &own) == 0 && ::lstat(target.constData(), &named) == 0 && SameFile(own, named) &&
        S_ISREG(named.st_mode) && named.st_size == kReservationSize && own.st_size == kReservationSize;
}

void DropReservation(int fd, const QByteArray& target)
{
    struct stat own, named;
    // Only the file this process made goes; something that took its place meanwhile stays.
    if (::fstat(fd, &own) == 0 && ::lstat(target.constData(), &named) == 0 && SameFile(own, named))
        ::unlink(target.constData());
    ::close(fd);
}

AtName WhatIsAt(const QByteArray& target)
{
    struct stat named;
    if (::lstat(target.constData(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_size != kReservationSize)
        return AtName::Other;
    const int fd = OpenForLook(target);
    if (fd < 0) return AtName::Other;
    AtName what = AtName::Other;
    struct stat st;
    if (::fstat(fd, &st) == 0 && HoldsReservationText(fd, st))
        what = TryLock(fd) ? AtName::StaleReservation : AtName::HeldReservation;
    ::close(fd);  // lets the lock go again
    return what;
}

bool ClearStaleReservation(const QByteArray& target)
{
    // Only a file of the reservation's size is opened: never a book, never anything else.
    struct stat first;
    if (::lstat(target.constData(), &first) != 0 || !S_ISREG(first.st_mode) || first.st_size != kReservationSize)
        return false;
    const int fd = OpenForLook(target);
    if (fd < 0) return false;
    bool cleared = false;
    struct stat own, named;
    if (::fstat(fd, &own) == 0 && HoldsReservationText(fd, own) && TryLock(fd) &&
        ::lstat(target.constData(), &named) == 0 && SameFile(own, named))
        cleared = ::unlink(target.constData()) == 0;
    ::close(fd);
    return cleared;
}

int ClearLeftovers(const QByteArray& folder)
{
    std::vector<QByteArray> temporaries, files;
    DIR* dir = ::opendir(folder.constData());
    if (!dir) return 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (IsTemporaryName(entry->d_name))
            temporaries.emplace_back(entry->d_name);
        else if (entry->d_type == DT_REG || entry->d_type == DT_UNKNOWN)
            files.emplace_back(entry->d_name);  // a reservation has the name of the book it stood for
    }
    ::closedir(dir);
    int removed = ClearStaleTemporaries(folder, temporaries);
    for (const QByteArray& name : files) removed += ClearStaleReservation(Join(folder, name)) ? 1 : 0;
    return removed;
}
