// Opens arbitrary bytes as a book. The reader opens books by path, so the bytes go to a temporary
// file first. Any outcome but a crash, a sanitizer report, a hang or runaway memory is fine: Open
// may only fail by raising.
//
// The input is taken either as a whole archive, or (when it starts with "ENTRIES\n") as a small
// table of entries that the target zips, so the fuzzer reaches the XML documents quickly:
//   ENTRIES\n<name>\n<length>\n<bytes>...

#include "EpubBuilder.h"
#include "FuzzArchives.h"
#include "epub/TEpuB.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <unistd.h>
#include <vector>

namespace {

// One file per fuzzing process, removed when the process ends normally.
struct TemporaryBook {
    QString path = QDir::tempPath() + QStringLiteral("/fuzz_epub_open.%1.epub").arg(getpid());
    ~TemporaryBook() { QFile::remove(path); }
};

QString TemporaryPath()
{
    static const TemporaryBook book;
    return book.path;
}

void WriteRaw(const QString& path, const uint8_t* data, size_t size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QByteArray kTableMagic("ENTRIES\n");
    const QString path = TemporaryPath();
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (input.startsWith(kTableMagic)) {
        if (!fuzzarchives::WriteTable(path, input.mid(kTableMagic.size()))) return 0;
    } else {
        WriteRaw(path, data, size);
    }

    TEpuB book;
    try {
        book.Open(path);
    } catch (const std::exception&) {
        // Failing by raising is the reader's contract.
    }
    // Touch what a caller would read.
    (void)book.Title().size();
    (void)book.Toc().size();
    return 0;
}
