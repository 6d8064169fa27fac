#pragma once
// Archives a fuzz target builds from its input, so that the fuzzer varies entries rather than the
// ZIP structure around them: an entry table of "name\nlength\nbytes" records, written with the
// test fixtures' ZIP writer.

#include "EpubBuilder.h"

#include <QByteArray>
#include <QString>

#include <exception>
#include <vector>

namespace fuzzarchives {

// Builds an archive from the entry table with the test fixtures' writer; false when nothing could
// be written.
inline bool WriteTable(const QString& path, const QByteArray& input)
{
    std::vector<fixtures::ZipEntry> entries;
    qsizetype at = 0;
    while (at < input.size() && entries.size() < 16) {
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
        // An archive cannot hold an entry without a name; its data is skipped.
        if (!name.isEmpty()) entries.push_back({QString::fromUtf8(name), input.mid(at, length)});
        at += length;
    }
    try {
        fixtures::WriteZip(path, entries);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

}  // namespace fuzzarchives
