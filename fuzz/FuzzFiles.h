#pragma once
// What the fuzz targets of the per-user files share: a folder of their own, the input written to
// a file there, and limits the input chooses, small enough that the fuzzer's inputs cross them.

#include "FuzzCheck.h"
#include "settings/TextFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace fuzzfiles {

// One folder per fuzzing process, removed when the process ends normally. Ends in "/".
inline QString Folder()
{
    struct Owned {
        QString path = QDir::tempPath() + QStringLiteral("/varnok-fuzz.%1/").arg(getpid());
        Owned() { QDir().mkpath(path); }
        ~Owned() { QDir(path).removeRecursively(); }
    };
    static const Owned folder;
    return folder.path;
}

inline void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) std::abort();
}

inline QByteArray Read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "<unreadable>";
    return file.readAll();
}

// The first two input bytes choose the limits (a file of 16 to 1036 bytes, lines of 1 to 256
// characters) and are taken off; the rest is the file. False when the input is too short.
inline bool TakeLimits(const uint8_t*& data, size_t& size)
{
    if (size < 2) return false;
    SetTextLimitsForTesting({16 + 4 * qint64(data[0]), 1 + qsizetype(data[1])});
    data += 2;
    size -= 2;
    return true;
}

// The file with every byte past the file limit changed: reading it must give what reading the
// file gave, since nothing past the limit may be read.
inline QByteArray ChangedPastTheLimit(const QByteArray& file)
{
    QByteArray changed = file;
    for (qsizetype i = CurrentTextLimits().fileBytes; i < changed.size(); ++i) changed[i] = char(~changed[i]);
    return changed;
}

inline bool PastTheLimit(const QByteArray& file)
{
    return file.size() > CurrentTextLimits().fileBytes;
}

}  // namespace fuzzfiles
