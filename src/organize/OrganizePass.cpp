#include "organize/OrganizePass.h"

#include "epub/TEpuB.h"
#include "organize/FolderCreation.h"
#include "organize/SafeTransfer.h"
#include "settings/Messages.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <exception>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class AtTarget { Nothing, File, Folder };

// What stands at the target path. Anything but a folder counts as a file, links included (even
// one that leads nowhere), so that nothing is ever written through or over it.
AtTarget WhatIsAt(const QString& path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return AtTarget::Nothing;
    return S_ISDIR(st.st_mode) ? AtTarget::Folder : AtTarget::File;
}

BookMeta ReadBook(const QString& source)
{
    // One book open at a time; the reader is released before the file is transferred.
    TEpuB book(nullptr);
    book.Open(source);
    return BookMeta{book.Title(), book.Creator(), book.Language(), book.Series()};
}

std::function<int(const QString&)>& FlushOverride()
{
    static std::function<int(const QString&)> flush;
    return flush;
}

}  // namespace

OrganizePass::OrganizePass(QString outputDir, bool english) : m_english(english)
{
    SetOutputDir(outputDir);
}

void OrganizePass::SetOutputDir(const QString& outputDir)
{
    m_outputDir = outputDir;
    if (!m_outputDir.isEmpty() && !m_outputDir.endsWith(QLatin1Char('/'))) m_outputDir += QLatin1Char('/');
}

RowResult OrganizePass::OrganizeFile(const QString& source, const OrganizeOptions& options)
{
    RowResult result;
    if (!HasEpubExtension(source)) return result;

    auto finish = [&](Outcome outcome, const QString& detail = {}) {
        result.outcome = outcome;
        result.detail = detail;
        switch (outcome) {
        case Outcome::Done: result.status = OkStatusText(); break;
        case Outcome::TransferFailed: result.status = Message(Msg::ErrorWithFile, m_english); break;
        case Outcome::TargetExists: result.status = Message(Msg::FileNameExists, m_english); break;
        case Outcome::Unreadable: result.status = Message(Msg::EpubReadingError, m_english); break;
        default: break;
        }
        return result;
    };

    TargetPaths paths;
    try {
        paths = ComposeTarget(source, ReadBook(source), options, m_outputDir);
    } catch (const std::exception& error) {
        return finish(Outcome::Unreadable, QString::fromUtf8(error.what()));
    }
    result.target = paths.TargetPath;
    if (!paths.FolderUsable)
        return finish(Outcome::Unreadable, QStringLiteral("a folder level is \".\" or \"..\""));

    // From here on the output column shows where the book went, or would have gone.
    result.displaySet = true;
    result.display = paths.DisplayPath;
    switch (WhatIsAt(paths.TargetPath)) {
    case AtTarget::File:
        return finish(Outcome::TargetExists);
    case AtTarget::Folder:
        // Not a file that exists: the folder the book belongs in is there, and the copy or move
        // to a name a folder holds is what fails.
        return finish(Outcome::TransferFailed, QStringLiteral("a folder stands at the target path"));
    case AtTarget::Nothing:
        break;
    }
    if (m_dryRun) return finish(Outcome::Done);

    const QString folder = m_outputDir + paths.RelativeFolder;
    const FolderCreation made = CreateFolderPath(folder);
    if (!made.ok) {
        result.displaySet = false;
        result.display.clear();
        return finish(Outcome::Unreadable, QStringLiteral("cannot create the folder %1: %2")
                                               .arg(CollapseSeparatorPairs(folder), QString::fromLocal8Bit(std::strerror(made.error))));
    }

    const TransferResult transfer =
        options.Move ? MoveNoReplace(source, paths.TargetPath) : CopyNoReplace(source, paths.TargetPath);
    switch (transfer.status) {
    case TransferStatus::Done:
        if (transfer.copied) m_pendingFlush.emplace(transfer.targetDevice, folder);
        return finish(Outcome::Done);
    case TransferStatus::TargetExists:
        return finish(Outcome::TargetExists);
    case TransferStatus::Failed:
        break;
    }
    return finish(Outcome::TransferFailed, transfer.message);
}

bool OrganizePass::Run(OrganizeHost& host)
{
    const int rows = host.RowCount();
    try {
        for (int row = 0; row < rows; ++row) {
            if (host.StopRequested()) continue;
            const std::optional<QString> path = host.RowPath(row);
            if (!path) break;
            const RowResult result = OrganizeFile(*path, host.Options());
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
