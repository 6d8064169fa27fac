#include "epub/ArchiveCheck.h"

#include <zip.h>

#include <QByteArray>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

QString ZipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

}  // namespace

std::optional<QString> DamagedEntry(int descriptor)
{
    // libzip takes the descriptor it is given and closes it: it gets a copy of its own, which
    // reads from the start whatever the original's position.
    const int copy = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return std::nullopt;  // cannot tell: opening it as a book decides
    int code = 0;
    std::unique_ptr<zip_t, ArchiveCloser> archive(zip_fdopen(copy, ZIP_RDONLY, &code));
    if (!archive) {
        ::close(copy);
        return std::nullopt;
    }
    const zip_int64_t entries = zip_get_num_entries(archive.get(), 0);
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (zip_int64_t index = 0; index < entries; ++index) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(index), 0, &stat) != 0)
            return QString::fromUtf8(zip_strerror(archive.get()));
        const QString name = (stat.valid & ZIP_STAT_NAME) ? QString::fromUtf8(stat.name) : QString::number(index);
        std::unique_ptr<zip_file_t, EntryCloser> file(
            zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(index), 0));
        if (!file) return name + QStringLiteral(": ") + QString::fromUtf8(zip_strerror(archive.get()));
        // libzip checks the CRC once the entry is read to its end, and reads no further than the
        // size the directory gives: a lying entry cannot make this read more.
        zip_uint64_t total = 0;
        for (;;) {
            const zip_int64_t n = zip_fread(file.get(), buffer.data(), static_cast<zip_uint64_t>(buffer.size()));
            if (n < 0) return name + QStringLiteral(": ") + QString::fromUtf8(zip_file_strerror(file.get()));
            if (n == 0) break;
            total += static_cast<zip_uint64_t>(n);
        }
        if ((stat.valid & ZIP_STAT_SIZE) && total != stat.size)
            return name + QStringLiteral(": ") + ZipErrorText(ZIP_ER_INCONS);
    }
    return std::nullopt;
}
