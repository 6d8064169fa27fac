// Reads entries of arbitrary bytes taken as a ZIP archive twice: by the quick reader where it is
// sure, with libzip after it, and by libzip alone. Every entry must read the same both ways, or
// fail both ways. The entries asked for are a few usual ones and the names the input's central
// directory headers seem to hold, in one archive in turn, as a book's are read.

#include "FuzzCheck.h"
#include "epub/TEpuB.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {

QString TemporaryPath()
{
    struct Owned {
        QString path = QDir::tempPath() + QStringLiteral("/fuzz_zip_entries.%1.zip").arg(getpid());
        ~Owned() { QFile::remove(path); }
    };
    static const Owned file;
    return file.path;
}

// The names of the first few central directory headers in the input, as entry paths.
QStringList NamesInside(const QByteArray& input)
{
    QStringList names;
    qsizetype at = 0;
    while (names.size() < 3 && (at = input.indexOf("PK\x01\x02", at)) >= 0) {
        if (input.size() - at >= 46) {
            const auto length = static_cast<qsizetype>(static_cast<unsigned char>(input[at + 28]) |
                                                       (static_cast<unsigned char>(input[at + 29]) << 8));
            QByteArray name = input.mid(at + 46, length);
            name.replace('/', '\\');
            names.append(QString::fromUtf8(name));
        }
        at += 4;
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString path = TemporaryPath();
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(input) != input.size()) std::abort();
    }
    QStringList names = {QStringLiteral("mimetype"), QStringLiteral("META-INF\\container.xml"), QStringLiteral("a")};
    names += NamesInside(input);
    names.append(QStringLiteral("b"));

    const auto quick = TEpuB::ExtractEntries(path, names, TEpuB::ZipReading::QuickWherePossible);
    const auto libzip = TEpuB::ExtractEntries(path, names, TEpuB::ZipReading::LibzipOnly);
    FUZZ_CHECK(quick.size() == libzip.size());
    for (std::size_t i = 0; i < quick.size(); ++i) {
        FUZZ_CHECK(quick[i].has_value() == libzip[i].has_value());
        FUZZ_CHECK(!quick[i] || *quick[i] == *libzip[i]);
    }
    return 0;
}
