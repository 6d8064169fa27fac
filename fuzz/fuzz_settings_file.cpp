// The settings file varnok.ini. Properties: what was read, written back, reads again the same;
// writing a folder and reading gives that folder; every other line of the file keeps its text and
// its order; a write that is refused leaves the file byte for byte; the folder read is never
// longer than the line limit; nothing past the size limit changes what is read.

#include "FuzzFiles.h"
#include "settings/SettingsFile.h"
#include "settings/TextEncoding.h"

#include <stdexcept>
#include <vector>

namespace {

QStringList LineTexts(const QByteArray& bytes)
{
    QStringList texts;
    for (const TextLine& line : SplitTextLines(DecodeText(bytes).text)) texts.append(line.text);
    return texts;
}

// Whether every line of before stands in after, in order (lines may have been put between them).
bool KeptInOrder(const QStringList& before, const QStringList& after)
{
    qsizetype at = 0;
    for (const QString& line : before) {
        while (at < after.size() && after[at] != line) ++at;
        if (at == after.size()) return false;
        ++at;
    }
    return true;
}

// Writes folder, then checks what a read gives and what became of the other lines. False when
// the write was refused (the file is then unchanged).
bool WriteAndReadBack(const QString& dataDir, const QString& path, const QString& folder)
{
    const QByteArray before = fuzzfiles::Read(path);
    try {
        SaveSettings(dataDir, folder);
    } catch (const std::runtime_error&) {
        FUZZ_CHECK(fuzzfiles::Read(path) == before);
        return false;
    }
    QString problem;
    FUZZ_CHECK(LoadSettings(dataDir, &problem) == folder);
    const QByteArray after = fuzzfiles::Read(path);
    FUZZ_CHECK(!fuzzfiles::PastTheLimit(after));
    // The one line that holds the folder changes; every other line stays.
    QStringList others = LineTexts(before);
    QStringList now = LineTexts(after);
    others.removeIf([](const QString& line) {
        return line.trimmed().startsWith(QStringLiteral("Directory"), Qt::CaseInsensitive);
    });
    now.removeIf([](const QString& line) {
        return line.trimmed().startsWith(QStringLiteral("Directory"), Qt::CaseInsensitive);
    });
    FUZZ_CHECK(KeptInOrder(others, now));
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzzfiles::TakeLimits(data, size)) return 0;
    const QByteArray file(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString dataDir = fuzzfiles::Folder();
    const QString path = SettingsFilePath(dataDir);
    fuzzfiles::Write(path, file);

    QString problem;
    const QString first = LoadSettings(dataDir, &problem);
    FUZZ_CHECK(!LineTooLong(first));
    if (fuzzfiles::PastTheLimit(file)) {
        fuzzfiles::Write(path, fuzzfiles::ChangedPastTheLimit(file));
        QString again;
        FUZZ_CHECK(LoadSettings(dataDir, &again) == first);
        FUZZ_CHECK(again == problem);
        fuzzfiles::Write(path, file);
    }

    // Read, written back, read again: the same folder.
    WriteAndReadBack(dataDir, path, first);
    // Another folder, then the first one again.
    if (WriteAndReadBack(dataDir, path, QStringLiteral(" /fuzz/\u0151 \"x\" "))) WriteAndReadBack(dataDir, path, first);
    return 0;
}
