// The language file eng.lng as the window reads it at start: UTF-8, with or without its
// byte-order mark. Properties: no caption or item is longer than the line limit, no group gets
// more items than it has, nothing past the size limit changes what is read, and a byte-order
// mark in front changes nothing.

#include "FuzzFiles.h"
#include "settings/LanguageFile.h"

#include <QList>

namespace {

bool Same(const QList<CaptionChange>& a, const QList<CaptionChange>& b)
{
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].caption != b[i].caption || a[i].items != b[i].items) return false;
    return true;
}

QList<CaptionChange> Load(const QString& path, const QByteArray& bytes, QString* problem, LanguageFile* file = nullptr)
{
    fuzzfiles::Write(path, bytes);
    const LanguageFile read = LanguageFile::Load(path, problem);
    if (file) *file = read;
    return CaptionChanges(read);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzzfiles::TakeLimits(data, size)) return 0;
    const QByteArray file(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = fuzzfiles::Folder() + QStringLiteral("eng.lng");

    QString problem;
    LanguageFile read;
    const QList<CaptionChange> changes = Load(path, file, &problem, &read);
    FUZZ_CHECK(changes.size() == CaptionKeys().size());
    for (qsizetype i = 0; i < changes.size(); ++i) {
        const CaptionKey& key = CaptionKeys()[i];
        // What the file gives comes from one line within the limit (a built-in text may be longer).
        FUZZ_CHECK(!LineTooLong(read.Value(key.section, key.key)));
        FUZZ_CHECK(changes[i].items.size() <= key.builtInItems.size());
    }
    FUZZ_CHECK(problem.isEmpty() || problem.startsWith(QStringLiteral("Cannot read ") + path + QStringLiteral(": ")));
    FUZZ_CHECK(!fuzzfiles::PastTheLimit(file) || !problem.isEmpty());

    if (fuzzfiles::PastTheLimit(file)) {
        QString again;
        FUZZ_CHECK(Same(Load(path, fuzzfiles::ChangedPastTheLimit(file), &again), changes));
        FUZZ_CHECK(again == problem);
    }

    // Both forms the reader accepts give one result.
    static const QByteArray bom("\xEF\xBB\xBF", 3);
    if (!file.startsWith(bom))
        FUZZ_CHECK(Same(CaptionChanges(LanguageFile::Parse(bom + file)), CaptionChanges(LanguageFile::Parse(file))));
    return 0;
}
