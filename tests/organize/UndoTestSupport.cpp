/*
 * Builds and inspects scratch libraries for the undo tests. Book writes a generated EPUB under in/
 * and returns its path. Pass runs an OrganizePass into out/ and keeps its journals in the
 * library's journal folder. Undo replays the journal that LastJournal picks, the last by name.
 * Snapshot records the whole tree, with links kept as their text, so a test can take a tree before
 * and after and compare the two through Describe.
 */
#include "UndoTestSupport.h"

#include "EpubBuilder.h"
#include "TestSupport.h"

#include "organize/journal/JournalFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace undotest {

std::string Describe(const Tree& tree)
{
    std::string text;
    for (auto it = tree.begin(); it != tree.end(); ++it) {
        text += it.key().toStdString() + " = ";
        // Folders and links print as their stored text; a file prints as its size and the first 12
        // hex digits of its SHA-1. Equal bytes therefore give equal lines, and a failure shows
        // short lines instead of raw EPUB bytes.
        if (it.value() == "<folder>" || it.value().startsWith("-> "))
            text += it.value().toStdString();
        else
            text += std::to_string(it.value().size()) + " bytes " +
                QCryptographicHash::hash(it.value(), QCryptographicHash::Sha1).toHex().left(12).toStdString();
        text += "\n";
    }
    return text;
}

Library::Library() = default;

QString Library::Book(const QString& relative, const QString& title, const QString& creator)
{
    fixtures::BookSpec spec;
    spec.title = title;
    spec.creator = creator;
    const QString path = Path(QStringLiteral("in/") + relative);
    QDir().mkpath(QFileInfo(path).path());
    fixtures::WriteBook(path, spec);
    return path;
}

Tree Library::Snapshot() const
{
    Tree tree;
    for (const QString& entry : testsupport::TreeOf(m_dir.path())) {
        // Every pass and undo writes to the journal folder, so leaving it out keeps the tree
        // before a pass comparable with the tree after its undo.
        if (entry == QLatin1String("journal") || entry.startsWith(QLatin1String("journal/"))) continue;
        const QByteArray path = QFile::encodeName(Path(entry));
        struct stat st;
        // lstat does not follow links, so a link is recorded rather than its target. An entry that
        // is gone by the time it is read is skipped.
        if (::lstat(path.constData(), &st) != 0) continue;
        if (S_ISLNK(st.st_mode)) {
            char text[4096];
            const ssize_t length = ::readlink(path.constData(), text, sizeof text);
            // readlink adds no terminating NUL, so only the returned length is used. A failure
            // (-1) records the bare "-> ".
            tree.insert(entry, "-> " + QByteArray(text, length > 0 ? static_cast<int>(length) : 0));
        } else if (S_ISDIR(st.st_mode)) {
            tree.insert(entry, "<folder>");
        } else {
            tree.insert(entry, testsupport::ReadFile(Path(entry)));
        }
    }
    return tree;
}

void Library::Pass(Rows& rows, const QString& outputDir) const
{
    OrganizePass pass(outputDir.isEmpty() ? Out() : outputDir, true);
    pass.SetJournalFolder(Journals());
    pass.Run(rows);
}

QString Library::LastJournal() const
{
    // Sorted by name, so the last name is the one taken; an empty folder gives an empty path.
    const QStringList names = QDir(Journals()).entryList({QStringLiteral("*.jsonl")}, QDir::Files, QDir::Name);
    return names.isEmpty() ? QString() : Journals() + QLatin1Char('/') + names.last();
}

UndoSummary Library::Undo(QList<UndoRow>* rows, const QString& journal, bool dryRun) const
{
    PassUndo undo(journal.isEmpty() ? LastJournal() : journal);
    undo.SetDryRun(dryRun);
    const UndoSummary summary = undo.Run();
    if (rows) *rows = undo.Rows();
    return summary;
}

QMap<QString, UndoReason> ReasonsByName(const QList<UndoRow>& rows)
{
    QMap<QString, UndoReason> reasons;
    // Keyed by file name alone, so of two rows whose sources share a name, the later row's reason
    // is kept.
    for (const UndoRow& row : rows) reasons.insert(QFileInfo(row.book.source).fileName(), row.reason);
    return reasons;
}

}  // namespace undotest
