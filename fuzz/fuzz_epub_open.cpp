// Opens arbitrary bytes as a book. The reader opens books by path, so the bytes go to a temporary
// file first. Any outcome but a crash, a sanitizer report, a hang or runaway memory is fine: Open
// may only fail by raising.
//
// The input is taken either as a whole archive, or (when it starts with "ENTRIES\n") as a small
// table of entries that the target zips itself, so the fuzzer reaches the XML documents quickly:
//   ENTRIES\n<name>\n<length>\n<bytes>...

#include "epub/TEpuB.h"

#include <zip.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <unistd.h>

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

// Builds an archive from the entry table; false when the table cannot be read.
bool WriteTable(const QString& path, QByteArray input)
{
    QFile::remove(path);
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) return false;
    qsizetype at = 0;
    int entries = 0;
    while (at < input.size() && entries < 16) {
        const qsizetype nameEnd = input.indexOf('\n', at);
        if (nameEnd < 0) break;
        const QByteArray name = input.mid(at, nameEnd - at);
        const qsizetype lengthEnd = input.indexOf('\n', nameEnd + 1);
        if (lengthEnd < 0) break;
        bool ok = false;
        qsizetype length = input.mid(nameEnd + 1, lengthEnd - nameEnd - 1).toLongLong(&ok);
        if (!ok || length < 0) break;
        at = lengthEnd + 1;
        if (length > input.size() - at) length = input.size() - at;
        // libzip frees a buffer it owns only when it holds data, so empty entries get no buffer.
        void* copy = nullptr;
        if (length > 0) {
            copy = std::malloc(static_cast<size_t>(length));
            std::memcpy(copy, input.constData() + at, static_cast<size_t>(length));
        }
        at += length;
        zip_source_t* source = zip_source_buffer(archive, copy, static_cast<zip_uint64_t>(length), copy ? 1 : 0);
        if (!source) {
            std::free(copy);
            break;
        }
        if (zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(source);
            continue;
        }
        ++entries;
    }
    if (zip_close(archive) < 0) {
        zip_discard(archive);
        return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QByteArray kTableMagic("ENTRIES\n");
    const QString path = TemporaryPath();
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (input.startsWith(kTableMagic)) {
        if (!WriteTable(path, input.mid(kTableMagic.size()))) return 0;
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
