#include "organize/pass/OrganizePass.h"

#include "formats/BookFormat.h"

#include "epub/MetadataErrorHook.h"
#include "organize/fs/FileChecks.h"
#include "organize/fs/FileIdentity.h"
#include "organize/fs/FolderCreation.h"
#include "organize/fs/NativePath.h"
#include "organize/pass/ReadAhead.h"
#include "organize/transfer/SafeTransfer.h"
#include "organize/fs/TemporaryFiles.h"
#include "base/Messages.h"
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

// Why a book could not be read. A book that is locked is something its owner can act on, so it
// is said in the pass's language; anything else wrong with a book is said in the reader's words.
QString ReadingFailureText(const ReadAhead::Book& book, bool english)
{
    switch (book.failure) {
    case ReadFailure::NeedsPassword: return Message(Msg::FaultNeedsPassword, english);
    case ReadFailure::Encrypted: return Message(Msg::FaultBookLocked, english);
    default: return book.error;
    }
}

}  // namespace

QString OrganizePass::SourceKey(const QString& source, const QString& workingDir)
{
    return QDir::cleanPath(QDir::isAbsolutePath(source) ? source : workingDir + QLatin1Char('/') + source);
}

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
    case Outcome::Unreadable: return Message(Msg::EpubReadingError, m_english);  // see BookStatus
    case Outcome::None: break;
    }
    return {};
}

RowResult OrganizePass::OrganizeFile(const QString& source, const OrganizeOptions& options, const MetaEdits& edits)
{
    return WithBookStatus(OrganizeRow(source, options, edits, nullptr));
}

RowResult OrganizePass::WithBookStatus(RowResult result) const
{
    // The reading error's own text names EPUB; a book of another format that cannot be read says
    // so in words that fit it.
    if (result.outcome == Outcome::Unreadable && FormatOfPath(result.source) != BookFormat::Epub &&
        result.status == Status(Outcome::Unreadable))
        result.status = Message(Msg::BookReadingError, m_english);
    return result;
}

RowResult OrganizePass::OrganizeRow(const QString& source, const OrganizeOptions& options, const MetaEdits& edits,
                                    ReadAhead* ahead)
{
    RowResult result;
    result.source = source;
    if (!IsBookPath(source)) return result;

    if (m_dryRun && m_prediction->MovedAway(Native(SourceKey(source, m_workingDir)))) {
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
        result.detail = book.fault.IsEmpty() ? ReadingFailureText(book, m_english) : FaultText(book.fault, m_english);
        return result;
    }
    // A book that another program still writes (a download) is not taken: what is read or
    // copied now is not the book it becomes, and a move would leave its writer a file that is
    // gone. The next pass, once it is closed, files it.
    if (OtherWriters(book.source.Descriptor()) == OpenWriters::Some) {
        result.outcome = Outcome::Unreadable;
        result.status = Status(result.outcome);
        result.detail = Message(Msg::FaultSourceBeingWritten, m_english);
        return result;
    }
    return FileBook(std::move(result), edits.AppliedTo(book.meta), edits, book.source, options);
}

RowResult OrganizePass::FileBook(RowResult result, const BookMeta& meta, const MetaEdits& edits, const SourceFile& book,
                                 const OrganizeOptions& options)
{
    bool asciiChosen = false;  // the names are ASCII because the target's file system refused them
    auto finish = [&](Outcome outcome, const QString& detail = {}) {
        result.outcome = outcome;
        result.detail = detail;
        result.status = Status(outcome);
        if (asciiChosen && outcome == Outcome::Done) result.status += Message(Msg::FiledUnderAsciiName, m_english);
        if (outcome == Outcome::TargetExists) {
            // The row says which kind of clash it is: the same book, another file, or a book of
            // this very pass.
            result.clash = ClashAt(result.source, result.target);
            switch (result.clash) {
            case Clash::SameBook: result.status += Message(Msg::ExistsSameBook, m_english); break;
            case Clash::DifferentFile: result.status += Message(Msg::ExistsDifferentFile, m_english); break;
            case Clash::EarlierRow:
                result.status += Message(m_dryRun ? Msg::ExistsByEarlierRow : Msg::ExistsFiledByEarlierRow, m_english);
                break;
            case Clash::Unknown:
            case Clash::None: break;
            }
        }
        return result;
    };
    const QString& source = result.source;
    result.title = meta.Title;

    TargetPaths paths = ComposeTarget(source, meta, options, m_outputDir);
    result.target = paths.TargetPath;
    if (!paths.FolderUsable) return finish(Outcome::Unreadable, Message(Msg::FaultDotFolderLevel, m_english));

    // Existing folders are used as they are spelt on disk; the target shows them so.
    TargetFolders::Placement placement = m_folders.Place(m_outputDir, paths.RelativeFolder, paths.TargetName);
    if (!placement.usable)
        return finish(Outcome::Unreadable,
                      Message(Msg::FaultFolderUnusable, m_english, FaultText(placement.why, m_english)));
    // A device that takes no letters outside ASCII (a FAT stick through FUSE, a phone, some
    // e-readers) refuses the names the book gives: it is filed under their ASCII form, by the
    // rules of any other name (a book already there under it is outcome 3).
    if (!options.AsciiNames && NamesRefused(placement)) {
        OrganizeOptions ascii = options;
        ascii.AsciiNames = true;
        paths = ComposeTarget(source, meta, ascii, m_outputDir);
        result.target = paths.TargetPath;
        if (!paths.FolderUsable) return finish(Outcome::Unreadable, Message(Msg::FaultDotFolderLevel, m_english));
        placement = m_folders.Place(m_outputDir, paths.RelativeFolder, paths.TargetName);
        if (!placement.usable)
            return finish(Outcome::Unreadable,
                          Message(Msg::FaultFolderUnusable, m_english, FaultText(placement.why, m_english)));
        asciiChosen = true;
    }
    // Another book under the book's name: on request, a name of its own (PassChecks.cpp).
    if (options.OnClash != ClashNaming::Skip)
        PlaceUnderMarkedName(source, meta, options, asciiChosen, paths, placement);
    const QString target = m_outputDir + placement.relativeFolder + paths.TargetName;
    result.target = target;

    // From here on the output column shows where the book went, or would have gone.
    result.displaySet = true;
    result.display = CollapseSeparatorPairs(target);
    // A name that counts as the same may be spelt otherwise on disk ("Herbert - Dune.epub" for
    // "HERBERT - DUNE.epub"): the row names the file that is there.
    auto alreadyThere = [&] {
        result.target = m_outputDir + placement.relativeFolder + placement.atTarget.name;
        result.display = CollapseSeparatorPairs(result.target);
        return finish(Outcome::TargetExists);
    };
    switch (placement.atTarget.kind) {
    case TargetFolders::Kind::File: {
        // The book is already there, unless what is there is a reservation that a killed pass
        // left behind, which this pass clears and files over.
        const QString at = placement.folder + placement.atTarget.name;
        if (WhatIsAt(Native(at)) != AtName::StaleReservation) return alreadyThere();
        if (!m_dryRun) {
            if (!ClearStaleReservation(Native(at))) return alreadyThere();
            m_folders.Removed(at);
        }
        break;
    }
    case TargetFolders::Kind::LinkToFolder: return alreadyThere();
    case TargetFolders::Kind::Folder:
        // Not a file that exists: the folder the book belongs in is there, and the copy or move
        // to a name a folder holds is what fails.
        return finish(Outcome::TransferFailed, Message(Msg::FaultFolderAtTarget, m_english));
    case TargetFolders::Kind::Nothing: break;
    }

    if (m_dryRun) {
        QString why;
        qsizetype made = 0;
        const Outcome outcome = DryRunCheck(placement, target, source, options, why, made);
        // Later rows meet the folders this row would have made, even when it then failed.
        for (qsizetype i = 0; i < made; ++i) m_folders.AddedFolder(placement.missing.at(i), true);
        if (outcome == Outcome::Unreadable) {
            result.displaySet = false;
            result.display.clear();
        }
        if (outcome != Outcome::Done) return finish(outcome, why);
        m_folders.AddedFile(placement.folder + paths.TargetName);
        m_filedHere.insert(target, source);
        if (options.Move) {
            const QString sourceKey = SourceKey(source, m_workingDir);
            m_prediction->NoteMoved(Native(sourceKey));
            m_folders.Removed(sourceKey);
        }
        result.transfer = options.Move ? TransferKind::Renamed : TransferKind::Copied;
        return finish(Outcome::Done);
    }

    // Nothing is made or transferred that the journal does not know of: a journal that cannot be
    // written (a full disk, say) stops the pass at this row, which stays as it was, and every book
    // filed before it can still be taken back.
    auto journalStopped = [&] {
        result.stopped = true;
        return result;
    };
    m_journal->SetPass(m_outputDir, options);
    for (const QString& folder : placement.missing) {
        bool made = false;
        m_journal->RecordFolder(folder);
        if (m_journal->Failed()) return journalStopped();
        if (const int error = MakeFolder(Native(folder), made); error != 0) {
            result.displaySet = false;
            result.display.clear();
            return finish(Outcome::Unreadable,
                          FaultText(Fault{Msg::FaultCreateFolder, CollapseSeparatorPairs(folder), error}, m_english));
        }
        result.createdFolders << folder;
        m_folders.AddedFolder(folder);
    }

    // Temporary files that a killed pass left in this folder go before this one writes there.
    if (const std::vector<QByteArray> left = m_folders.TakeTemporaries(placement.folder); !left.empty())
        ClearStaleTemporaries(Native(placement.folder), left);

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
    if (recorded < 0) return journalStopped();
    AfterStep("book recorded");
    // The book is copied from the file its metadata was read from.
    const TransferResult transfer = options.Move ? MoveNoReplace(
                                                       book, target,
                                                       [&](const TransferResult&) {
                                                           // Across file systems the line is
                                                           // on the disk before the source goes.
                                                           m_journal->Sync();
                                                           AfterStep("copy published");
                                                       },
                                                       m_seams, &m_answers)
                                                 : CopyNoReplace(book, target, m_seams, &m_answers);
    if (transfer.status != TransferStatus::Done) m_journal->BookFailed(recorded);
    AfterStep("transferred");
    switch (transfer.status) {
    case TransferStatus::Done:
        RecordHashWhereTimesAreLost(recorded, entry, target,
                                    transfer.copied ? transfer.targetDevice : static_cast<dev_t>(entry.device));
        m_folders.AddedFile(placement.folder + paths.TargetName);
        m_filedHere.insert(target, source);
        if (options.Move) m_folders.Removed(sourceKey);
        if (transfer.copied) m_pendingFlush.emplace(transfer.targetDevice, placement.folder);
        result.transfer = transfer.kind;
        return finish(Outcome::Done);
    case TransferStatus::TargetExists:
        m_folders.AddedFile(placement.folder + paths.TargetName);
        return finish(Outcome::TargetExists);
    case TransferStatus::Failed: break;
    }
    result.stopped = transfer.cancelled;
    struct stat folderStat;
    if ((transfer.error == ENOENT || transfer.error == ENOTDIR) &&
        ::stat(Native(placement.folder).constData(), &folderStat) != 0) {
        // The folder went away under the pass (a drive that was unplugged): that is the reason,
        // not the source, which is still there.
        return finish(Outcome::TransferFailed,
                      FaultText(Fault{Msg::FaultOpenTargetFolder, {}, transfer.error}, m_english));
    }
    return finish(Outcome::TransferFailed, FaultText(transfer.fault, m_english));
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
                if (IsBookPath(*coming)) ahead.Want(*coming);
                offered = next + 1;
            }
            const RowResult result = WithBookStatus(OrganizeRow(*path, host.Options(), host.RowEdits(row), &ahead));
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
