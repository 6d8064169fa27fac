// The pass journal, as undo and undo --list read it. A pass appends one line at a time and may be
// killed at any moment, and undo appends its own lines and truncates a cut-off last line away, so
// the properties are about prefixes: a journal that can be read is still readable cut after any of
// its whole lines, and a line cut off at its end changes nothing of what was read before it. Also:
// a journal that cannot be read is always named with a reason, every path read is absolute, and
// undo --list sees a journal on disk exactly as undo does.

#include "FuzzFiles.h"
#include "organize/journal/JournalFile.h"

#include <QByteArray>
#include <QString>

namespace {

bool SameRecord(const PassRecord& a, const PassRecord& b)
{
    if (a.version != b.version || a.time != b.time || a.move != b.move || a.outputDir != b.outputDir ||
        a.folders != b.folders || a.undone != b.undone || a.books.size() != b.books.size())
        return false;
    for (qsizetype i = 0; i < a.books.size(); ++i) {
        const JournalBook& x = a.books.at(i);
        const JournalBook& y = b.books.at(i);
        if (x.move != y.move || x.source != y.source || x.target != y.target || x.size != y.size ||
            x.mtimeMs != y.mtimeMs || x.device != y.device || x.link != y.link || x.link.isNull() != y.link.isNull() ||
            !(x.edited == y.edited) || x.number != y.number || x.undo != y.undo)
            return false;
    }
    return true;
}

void CheckWhole(const std::optional<PassRecord>& record, const QString& error, const QByteArray& content)
{
    if (!record) {
        FUZZ_CHECK(!error.isEmpty());
        return;
    }
    FUZZ_CHECK(record->wholeLines > 0 && record->wholeLines <= content.size());
    FUZZ_CHECK(content.at(record->wholeLines - 1) == '\n');
    FUZZ_CHECK(record->cutOff == (record->wholeLines < content.size()));
    for (const JournalBook& book : record->books) {
        FUZZ_CHECK(book.source.startsWith(QLatin1Char('/')) && book.target.startsWith(QLatin1Char('/')));
        FUZZ_CHECK(book.link.isNull() || !book.link.isEmpty());
        FUZZ_CHECK(book.number >= 0);
    }
    for (const QString& folder : record->folders) FUZZ_CHECK(folder.startsWith(QLatin1Char('/')));
    FUZZ_CHECK(record->Left() >= 0 && record->Left() <= record->books.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = QStringLiteral("/journals/pass.jsonl");

    QString error;
    const std::optional<PassRecord> record = ParseJournal(content, path, &error);
    CheckWhole(record, error, content);
    QString hungarian;
    FUZZ_CHECK(ParseJournal(content, path, &hungarian, false).has_value() == record.has_value());
    FUZZ_CHECK(record || !hungarian.isEmpty());

    if (record) {
        // What a crash leaves: the whole lines, with or without the start of one more.
        const std::optional<PassRecord> whole = ParseJournal(content.left(record->wholeLines), path);
        FUZZ_CHECK(whole && !whole->cutOff && SameRecord(*whole, *record));
        const std::optional<PassRecord> cut = ParseJournal(content.left(record->wholeLines) + "{\"type\":\"bo", path);
        FUZZ_CHECK(cut && cut->cutOff && SameRecord(*cut, *record));
        // Every earlier state of the file, line by line, could be read as well.
        qsizetype end = 0;
        for (int lines = 0; lines < 64; ++lines) {
            end = content.indexOf('\n', end) + 1;
            if (end <= 0 || end >= record->wholeLines) break;
            QString prefixError;
            const std::optional<PassRecord> prefix = ParseJournal(content.left(end), path, &prefixError);
            FUZZ_CHECK(prefix.has_value());
            CheckWhole(prefix, prefixError, content.left(end));
        }
    }

    // undo --list: the same journal in the journal folder, read a few bytes at a time, so that
    // lines and line breaks fall across the reads.
    SetJournalReadLimitsForTesting(
        {CurrentJournalReadLimits().lineBytes, CurrentJournalReadLimits().fileBytes, qint64(1 + size % 13)});
    const QString folder = fuzzfiles::Folder() + QStringLiteral("journals");
    QDir().mkpath(folder);
    fuzzfiles::Write(folder + QStringLiteral("/2026-01-02T03-04-05.678Z.jsonl"), content);
    const QList<JournalListing> listings = ListJournals(folder);
    FUZZ_CHECK(listings.size() == 1);
    const JournalListing& listing = listings.first();
    FUZZ_CHECK(!listing.inUse);
    FUZZ_CHECK(listing.record.has_value() == record.has_value());
    if (record) {
        FUZZ_CHECK(SameRecord(*listing.record, *record));
        FUZZ_CHECK(listing.record->cutOff == record->cutOff);
    } else {
        FUZZ_CHECK(!listing.error.isEmpty());
    }
    return 0;
}
