#include "organize/pass/OrganizePass.h"

#include "organize/fs/FileChecks.h"
#include "organize/fs/FileIdentity.h"
#include "organize/fs/NativePath.h"
#include "base/Messages.h"

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// What the pass asks before it files a book: what stands at its target (and, on request, which
// marked name is free instead), whether the target's file system takes its names and keeps its
// time, and in a dry run what the real pass would meet.

namespace {

// How many marked names a clashing book tries before it is left where it is (outcome 3).
constexpr int kMaxMarkedNames = 1000;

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

bool PathFits(const QString& path)
{
    return Native(path).size() < PATH_MAX;
}

}  // namespace

QString ClashCode(Clash clash)
{
    switch (clash) {
    case Clash::SameBook: return QStringLiteral("same-book");
    case Clash::DifferentFile: return QStringLiteral("different-file");
    case Clash::EarlierRow: return QStringLiteral("earlier-row");
    case Clash::Unknown: return QStringLiteral("unknown");
    case Clash::None: break;
    }
    return {};
}

Clash OrganizePass::ClashAt(const QString& source, const QString& existing) const
{
    // The same bytes say the most: the book is there, whoever put it there.
    const auto earlier = m_filedHere.constFind(existing);
    switch (CompareWithExisting(source, existing)) {
    case ExistingFile::SameBook: return Clash::SameBook;
    case ExistingFile::DifferentFile: return earlier != m_filedHere.cend() ? Clash::EarlierRow : Clash::DifferentFile;
    case ExistingFile::Unknown: break;
    }
    if (earlier == m_filedHere.cend()) return Clash::Unknown;
    // A dry run counts the books of earlier rows as filed, though nothing stands there yet: the
    // book that would is the earlier row's source.
    return CompareWithExisting(source, *earlier) == ExistingFile::SameBook ? Clash::SameBook : Clash::EarlierRow;
}

void OrganizePass::PlaceUnderMarkedName(const QString& source, const BookMeta& meta, const OrganizeOptions& options,
                                        bool asciiChosen, TargetPaths& paths, TargetFolders::Placement& placement)
{
    for (int tried = 0; tried < kMaxMarkedNames && placement.atTarget.kind == TargetFolders::Kind::File; ++tried) {
        const QString there = m_outputDir + placement.relativeFolder + placement.atTarget.name;
        const Clash clash = ClashAt(source, there);
        if (clash == Clash::SameBook || clash == Clash::Unknown) break;
        const QString language = CleanFileName(
            options.AsciiNames || asciiChosen ? AsciiName(meta.Language) : meta.Language, QLatin1Char('_'));
        const bool byLanguage = options.OnClash == ClashNaming::Language && !language.isEmpty();
        QString name = byLanguage ? NameWithMark(paths.TargetName, QLatin1Char('[') + language + QLatin1Char(']'))
                                  : paths.TargetName;
        if (!byLanguage || tried > 0)
            name = NameWithMark(name, QStringLiteral("(%1)").arg(byLanguage ? tried + 1 : tried + 2));
        const TargetFolders::Placement marked = m_folders.Place(m_outputDir, paths.RelativeFolder, name);
        if (!marked.usable) break;
        placement = marked;
        if (placement.atTarget.kind != TargetFolders::Kind::File) {
            paths.TargetName = name;
            break;
        }
    }
}

void OrganizePass::RecordHashWhereTimesAreLost(int recorded, const JournalBook& book, const QString& target,
                                               dev_t device)
{
    FileSystemAnswers::Answer& keepsTimes = m_answers.Of(device).keepsTimes;
    if (recorded < 0 || keepsTimes == FileSystemAnswers::Answer::Yes) return;
    const int fd = ::open(Native(target).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st;
    if (::fstat(fd, &st) == 0) {
        if (Milliseconds(st.st_mtim) == book.mtimeMs) {
            // A time of whole seconds may have come through a coarser file system unchanged.
            if (book.mtimeMs % 1000 != 0) keepsTimes = FileSystemAnswers::Answer::Yes;
        } else {
            keepsTimes = FileSystemAnswers::Answer::No;
            if (const std::optional<quint64> hash = ContentHash(fd)) m_journal->BookHash(recorded, *hash);
        }
    }
    ::close(fd);
}

bool OrganizePass::NamesRefused(const TargetFolders::Placement& placement)
{
    // Refusals of a name as such: fusefat says EPERM, the kernel's FAT EINVAL, others EILSEQ.
    auto refused = [&](const QString& name) {
        for (const QChar c : name)
            if (c.unicode() >= 0x80) {
                const int error = m_prediction->NameRefusal(placement.nearestExisting, name);
                return error == EPERM || error == EINVAL || error == EILSEQ;
            }
        return false;  // an ASCII name is refused for other reasons, which the pass reports
    };
    for (const QString& folder : placement.missing)
        if (refused(LastLevel(folder))) return true;
    return refused(placement.targetName);
}

Outcome OrganizePass::DryRunCheck(const TargetFolders::Placement& placement, const QString& target,
                                  const QString& source, const OrganizeOptions& options, QString& why, qsizetype& made)
{
    // A folder that cannot be made ends the row as unreadable, a file that cannot be written as
    // a failed transfer: the order and the codes of the real pass, which asks the system in this
    // order too (the name, then the rights).
    made = 0;
    const bool writable = Writable(placement.nearestExisting);
    for (const QString& folder : placement.missing) {
        const int refusal = PathFits(folder) ? m_prediction->NameRefusal(placement.nearestExisting, LastLevel(folder))
                                             : ENAMETOOLONG;
        if (refusal == ENAMETOOLONG) {
            why = Message(Msg::FaultFolderNameTooLong, m_english, CollapseSeparatorPairs(folder));
            return Outcome::Unreadable;
        }
        if (!writable) {
            why = Message(Msg::FaultFolderNotWritable, m_english, placement.nearestExisting);
            return Outcome::Unreadable;
        }
        if (refusal != 0) {
            why = FaultText(Fault{Msg::FaultCreateFolder, CollapseSeparatorPairs(folder), refusal}, m_english);
            return Outcome::Unreadable;
        }
        ++made;
    }
    if (!writable) {
        why = Message(Msg::FaultFolderNotWritable, m_english, placement.nearestExisting);
        return Outcome::TransferFailed;
    }
    // The path as the transfer gets it, with the doubled "/" of an empty level.
    const int refusal = PathFits(target) ? m_prediction->NameRefusal(placement.nearestExisting, placement.targetName)
                                         : ENAMETOOLONG;
    if (refusal == ENAMETOOLONG) {
        why = Message(Msg::FaultFileNameTooLong, m_english, target);
        return Outcome::TransferFailed;
    }
    if (refusal != 0) {
        why = FaultText(Fault{Msg::FaultNameTarget, {}, refusal}, m_english);
        return Outcome::TransferFailed;
    }
    if (options.Move) {
        const QString sourceKey = SourceKey(source, m_workingDir);
        const QString sourceFolder = QFileInfo(sourceKey).path();
        if (!Writable(sourceFolder)) {
            why = Message(Msg::FaultBookFolderNotWritable, m_english, sourceFolder);
            return Outcome::TransferFailed;
        }
        if (const int error = DryRunPrediction::SourceRemovalRefusal(Native(sourceKey))) {
            why = FaultText(Fault{Msg::FaultMove, {}, error}, m_english);
            return Outcome::TransferFailed;
        }
    }
    return Outcome::Done;
}
