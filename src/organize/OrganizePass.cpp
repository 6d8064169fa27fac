#include "organize/OrganizePass.h"

#include "epub/MetadataErrorHook.h"
#include "organize/FolderCreation.h"
#include "organize/NativePath.h"
#include "organize/ReadAhead.h"
#include "organize/SafeTransfer.h"
#include "settings/Messages.h"
#include "settings/AppData.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

std::function<int(const QString&)>& FlushOverride()
{
    static std::function<int(const QString&)> flush;
    return flush;
}

// The same file, however it was named.
QString SourceKey(const QString& source, const QString& workingDir)
{
    return QDir::cleanPath(QDir::isAbsolutePath(source) ? source : workingDir + QLatin1Char('/') + source);
}

// The last part of a folder path that ends in "/".
QString LastLevel(const QString& folder)
{
    const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'), folder.size() - 2);
    return folder.mid(slash + 1, folder.size() - slash - 2);
}

bool Writable(const QString& folder)
{
    return ::faccessat(AT_FDCWD, Native(folder).constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

// Whether the system would take a name of this many bytes in folder.
bool NameFits(const QString& name, const QString& folder)
{
    const long limit = ::pathconf(Native(folder).constData(), _PC_NAME_MAX);
    return limit <= 0 || Native(name).size() <= limit;
}

bool PathFits(const QString& path)
{
    return Native(path).size() < PATH_MAX;
}

}  // namespace

OrganizePass::OrganizePass(QString outputDir, bool english) : m_english(english), m_workingDir(CurrentFolder())
{
    SetOutputDir(outputDir);
}

void OrganizePass::SetOutputDir(const QString& outputDir)
{
    m_outputDir = PathWithDelimiter(outputDir);
}

QString OrganizePass::Status(Outcome outcome) const
{
    switch (outcome) {
    case Outcome::Done: return OkStatusText();
    case Outcome::TransferFailed: return Message(Msg::ErrorWithFile, m_english);
    case Outcome::TargetExists: return Message(Msg::FileNameExists, m_english);
    case Outcome::Unreadable: return Message(Msg::EpubReadingError, m_english);
    case Outcome::None: break;
    }
    return {};
}

RowResult OrganizePass::OrganizeFile(const QString& source, const OrganizeOptions& options, const MetaEdits& edits)
{
    return OrganizeRow(source, options, edits, nullptr);
}

RowResult OrganizePass::OrganizeRow(const QString& source, const OrganizeOptions& options, const MetaEdits& edits,
                                    ReadAhead* ahead)
{
    RowResult result;
    result.source = source;
    if (!HasEpubExtension(source)) return result;

    if (m_dryRun && m_movedSources.count(SourceKey(source, m_workingDir)) != 0) {
        // The real pass would find the book gone.
        result.outcome = Outcome::Unreadable;
        result.status = Status(result.outcome);
        result.detail = Message(Msg::FaultMovedByEarlierRow, m_english);
        return result;
    }
    ReadAhead::Book book = ahead ? ahead->Take(source) : ReadAhead::ReadNow(source);
    // What the reader had to say about the book is said now, at its row's turn.
    for (const QString& report : book.reports) ReportMetadataError(report);
    if (!book.ok) {
        result.outcome = Outcome::Unreadable;
        result.status = Status(result.outcome);
        result.detail = book.fault.IsEmpty() ? book.error : FaultText(book.fault, m_english);
        return result;
    }
    return FileBook(std::move(result), edits.AppliedTo(book.meta), edits, book.source, options);
}

RowResult OrganizePass::FileBook(RowResult result, const BookMeta& meta, const MetaEdits& edits, const SourceFile& book,
                                 const OrganizeOptions& options)
{
    auto finish = [&](Outcome outcome, const QString& detail = {}) {
        result.outcome = outcome;
        result.detail = detail;
        result.status = Status(outcome);
        return result;
    };
    const QString& source = result.source;

    const TargetPaths paths = ComposeTarget(source, meta, options, m_outputDir);
    result.target = paths.TargetPath;
    if (!paths.FolderUsable)
        return finish(Outcome::Unreadable, Message(Msg::FaultDotFolderLevel, m_english));

    // Existing folders are used as they are spelt on disk; the target shows them so.
    const TargetFolders::Placement placement = m_folders.Place(m_outputDir, paths.RelativeFolder, paths.TargetName);
    if (!placement.usable) return finish(Outcome::Unreadable, Message(Msg::FaultFolderUnusable, m_english, FaultText(placement.why, m_english)));
    const QString target = m_outputDir + placement.relativeFolder + paths.TargetName;
    result.target = target;

    // From here on the output column shows where the book went, or would have gone.
    result.displaySet = true;
    result.display = CollapseSeparatorPairs(target);
    switch (placement.atTarget.kind) {
    case TargetFolders::Kind::File:
    case TargetFolders::Kind::LinkToFolder:
        // A name that counts as the same: the book is already there.
        return finish(Outcome::TargetExists);
    case TargetFolders::Kind::Folder:
        // Not a file that exists: the folder the book belongs in is there, and the copy or move
        // to a name a folder holds is what fails.
        return finish(Outcome::TransferFailed, Message(Msg::FaultFolderAtTarget, m_english));
    case TargetFolders::Kind::Nothing:
        break;
    }

    if (m_dryRun) {
        QString why;
        const Outcome outcome = DryRunCheck(placement, source, options, why);
        if (outcome == Outcome::Unreadable) {
            result.displaySet = false;
            result.display.clear();
        }
        if (outcome != Outcome::Done) return finish(outcome, why);
        // Later rows meet what this one would have made.
        for (const QString& folder : placement.missing) m_folders.AddedFolder(folder, true);
        m_folders.AddedFile(placement.folder + paths.TargetName);
        if (options.Move) {
            const QString sourceKey = SourceKey(source, m_workingDir);
            m_movedSources.insert(sourceKey);
            m_folders.Removed(sourceKey);
        }
        result.transfer = options.Move ? TransferKind::Renamed : TransferKind::Copied;
        return finish(Outcome::Done);
    }

    m_journal->SetPass(m_outputDir, options);
    for (const QString& folder : placement.missing) {
        bool made = false;
        m_journal->RecordFolder(folder);
        if (const int error = MakeFolder(Native(folder), made); error != 0) {
            result.displaySet = false;
            result.display.clear();
            return finish(Outcome::Unreadable,
                          FaultText(Fault{Msg::FaultCreateFolder, CollapseSeparatorPairs(folder), error}, m_english));
        }
        result.createdFolders << folder;
        m_folders.AddedFolder(folder);
    }

    // The journal knows of the book before anything happens to it: after a kill at any moment,
    // undo finds the book at its source, at its target, or (a move across file systems cut
    // short) at both.
    const QString sourceKey = SourceKey(source, m_workingDir);
    JournalBook entry;
    entry.move = options.Move;
    entry.source = sourceKey;
    entry.target = target;
    entry.edited = edits;
    if (!DescribeSource(source, entry))
        return finish(Outcome::TransferFailed, FaultText(Fault{Msg::FaultReadSource, {}, errno}, m_english));
    const int recorded = m_journal->BeginBook(entry);
    AfterStep("book recorded");
    // The book is copied from the file its metadata was read from.
    const TransferResult transfer = options.Move ? MoveNoReplace(book, target,
                                                                 [&](const TransferResult&) {
                                                                     // Across file systems the line is
                                                                     // on the disk before the source goes.
                                                                     m_journal->Sync();
                                                                     AfterStep("copy published");
                                                                 },
                                                                 m_seams)
                                                 : CopyNoReplace(book, target, m_seams);
    if (transfer.status != TransferStatus::Done) m_journal->BookFailed(recorded);
    AfterStep("transferred");
    switch (transfer.status) {
    case TransferStatus::Done:
        m_folders.AddedFile(placement.folder + paths.TargetName);
        if (options.Move) m_folders.Removed(sourceKey);
        if (transfer.copied) m_pendingFlush.emplace(transfer.targetDevice, placement.folder);
        result.transfer = transfer.kind;
        return finish(Outcome::Done);
    case TransferStatus::TargetExists:
        m_folders.AddedFile(placement.folder + paths.TargetName);
        return finish(Outcome::TargetExists);
    case TransferStatus::Failed:
        break;
    }
    result.stopped = transfer.cancelled;
    return finish(Outcome::TransferFailed, FaultText(transfer.fault, m_english));
}

Outcome OrganizePass::DryRunCheck(const TargetFolders::Placement& placement, const QString& source,
                                  const OrganizeOptions& options, QString& why) const
{
    // A folder that cannot be made ends the row as unreadable, a file that cannot be written as
    // a failed transfer: the order and the codes of the real pass.
    for (const QString& folder : placement.missing) {
        if (!NameFits(LastLevel(folder), placement.nearestExisting) || !PathFits(folder)) {
            why = Message(Msg::FaultFolderNameTooLong, m_english, CollapseSeparatorPairs(folder));
            return Outcome::Unreadable;
        }
    }
    if (!Writable(placement.nearestExisting)) {
        why = Message(Msg::FaultFolderNotWritable, m_english, placement.nearestExisting);
        return placement.missing.isEmpty() ? Outcome::TransferFailed : Outcome::Unreadable;
    }
    const QString target = placement.folder + placement.targetName;
    if (!NameFits(placement.targetName, placement.nearestExisting) || !PathFits(target)) {
        why = Message(Msg::FaultFileNameTooLong, m_english, target);
        return Outcome::TransferFailed;
    }
    if (options.Move) {
        const QString sourceFolder = QFileInfo(SourceKey(source, m_workingDir)).path();
        if (!Writable(sourceFolder)) {
            why = Message(Msg::FaultBookFolderNotWritable, m_english, sourceFolder);
            return Outcome::TransferFailed;
        }
    }
    return Outcome::Done;
}

bool OrganizePass::Run(OrganizeHost& host)
{
    const int rows = host.RowCount();
    // The next books are read on other threads while this one is filed. Rows are still handled
    // one by one in order, each with the options and the stop flag of its turn.
    ReadAhead ahead(static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 2u)));
    int offered = 0;  // rows below this were offered for reading ahead
    try {
        for (int row = 0; row < rows; ++row) {
            if (host.StopRequested()) continue;
            const std::optional<QString> path = host.RowPath(row);
            if (!path) break;
            for (int next = std::max(offered, row + 1); next < rows && next <= row + ahead.Depth(); ++next) {
                const std::optional<QString> coming = host.RowPath(next);
                if (!coming) break;
                if (HasEpubExtension(*coming)) ahead.Want(*coming);
                offered = next + 1;
            }
            const RowResult result = OrganizeRow(*path, host.Options(), host.RowEdits(row), &ahead);
            if (result.stopped) break;  // as if the stop had come before this row
            host.RowDone(row, result);
        }
    } catch (...) {
        // Whatever ended the pass, the books already copied still get to the disk.
        Flush();
        throw;
    }
    return Flush();
}

void OrganizePass::SetFlushForTesting(std::function<int(const QString& folder)> flush)
{
    FlushOverride() = std::move(flush);
}

bool OrganizePass::Flush()
{
    m_flushError = 0;
    // The journal reaches the disk no later than the copies it records. (A move within one file
    // system is a rename the pass does not flush either; across file systems each move put its
    // line on the disk before its source went.)
    if (!m_pendingFlush.empty()) m_journal->Sync();
    for (const auto& [device, folder] : m_pendingFlush) {
        const int error = FlushOverride() ? FlushOverride()(folder) : FlushFileSystem(folder);
        if (error == 0) continue;
        if (error == ENOENT || error == ENOTDIR) {
            // The folder went away meanwhile; flush everything instead.
            ::sync();
            continue;
        }
        if (m_flushError == 0) m_flushError = error;
    }
    m_pendingFlush.clear();
    return m_flushError == 0;
}
