// Passes onto real FAT and exFAT images mounted through FUSE (fusefat, exfat-fuse), as an
// e-reader or a USB stick is: neither takes the no-replace rename, hard links or unnamed
// temporary files, and both refuse some characters in names. Needs root and a usable /dev/fuse;
// skipped otherwise. The mounts live in a mount namespace private to this test process.

#include "organize/undo/InterruptedPasses.h"
#include "organize/journal/JournalFile.h"
#include "organize/pass/OrganizePass.h"
#include "organize/undo/PassUndo.h"

#include "EpubBuilder.h"
#include "RecordingRows.h"
#include "TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace testsupport;

namespace {

QByteArray N(const QString& path)
{
    return QFile::encodeName(path);
}

dev_t DeviceOf(const QString& path)
{
    struct stat st {};
    ::stat(N(path).constData(), &st);
    return st.st_dev;
}

bool Run(const QString& program, const QStringList& args, QString* out = nullptr)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    if (out) *out = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// An image file with a fresh file system, mounted through its FUSE driver, which runs in the
// foreground as a child of the test and ends when the image is unmounted.
class FuseImage {
public:
    enum class Kind { Fat, Exfat };

    FuseImage(Kind kind, const QString& folder) : m_mountPoint(folder + QStringLiteral("/mnt"))
    {
        const bool fat = kind == Kind::Fat;
        const QString mkfs = QStandardPaths::findExecutable(
            fat ? QStringLiteral("mkfs.vfat") : QStringLiteral("mkfs.exfat"),
            {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin")});
        const QString driver = QStandardPaths::findExecutable(
            fat ? QStringLiteral("fusefat") : QStringLiteral("mount.exfat-fuse"),
            {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin")});
        if (::geteuid() != 0) {
            m_why = QStringLiteral("needs root to mount through FUSE");
            return;
        }
        const int fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (fuse < 0) {
            m_why = QStringLiteral("/dev/fuse cannot be opened");
            return;
        }
        ::close(fuse);
        if (mkfs.isEmpty() || driver.isEmpty()) {
            m_why = QStringLiteral("the FUSE driver or mkfs is not installed");
            return;
        }
        // The same private namespace as ScratchMount: nothing leaks to the machine.
        ScratchMount namespaceOnly(folder + QStringLiteral("/unused"), 4096);
        if (!namespaceOnly.Ok()) {
            m_why = namespaceOnly.Why();
            return;
        }

        const QString image = folder + QStringLiteral("/image");
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(64 * 1024 * 1024)) {
            m_why = QStringLiteral("cannot make the image");
            return;
        }
        file.close();
        if (!Run(mkfs, {image})) {
            m_why = QStringLiteral("mkfs failed");
            return;
        }
        QString device = image;
        if (!fat) {
            // exfat-fuse run by root wants a block device.
            if (!Run(QStringLiteral("losetup"), {QStringLiteral("--find"), QStringLiteral("--show"), image}, &m_loop)) {
                m_why = QStringLiteral("no loop device");
                return;
            }
            device = m_loop;
        }
        QDir().mkpath(m_mountPoint);
        const dev_t before = DeviceOf(m_mountPoint);
        m_driver.setStandardOutputFile(QProcess::nullDevice());
        m_driver.setStandardErrorFile(QProcess::nullDevice());
        m_driver.start(
            driver,
            fat ? QStringList{QStringLiteral("-f"), QStringLiteral("-o"), QStringLiteral("rw+"), device, m_mountPoint}
                : QStringList{QStringLiteral("-d"), device, m_mountPoint});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (DeviceOf(m_mountPoint) == before) {
            if (std::chrono::steady_clock::now() > deadline || m_driver.state() == QProcess::NotRunning) {
                m_why = QStringLiteral("the FUSE driver did not mount the image");
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        m_mounted = true;
    }
    ~FuseImage()
    {
        if (m_mounted)
            ::umount2(N(m_mountPoint).constData(), 0) == 0 || ::umount2(N(m_mountPoint).constData(), MNT_DETACH);
        if (m_driver.state() != QProcess::NotRunning && !m_driver.waitForFinished(10000)) {
            m_driver.kill();
            m_driver.waitForFinished();
        }
        if (!m_loop.isEmpty()) Run(QStringLiteral("losetup"), {QStringLiteral("-d"), m_loop});
    }
    bool Ok() const { return m_mounted; }
    const QString& Why() const { return m_why; }
    QString Root() const { return m_mountPoint + QLatin1Char('/'); }

private:
    QString m_mountPoint;
    QString m_loop;
    QProcess m_driver;
    bool m_mounted = false;
    QString m_why;
};

struct BookCase {
    const char* file;
    QString title, creator, series;
};

// The books of every pass: plain names, a series level that FAT and exFAT refuse, an author
// that differs only in letter case, and a Hungarian title of more than 255 bytes but fewer than
// 255 UTF-16 units.
std::vector<BookCase> Books()
{
    return {
        {"dune.epub", QStringLiteral("Dune"), QStringLiteral("Frank Herbert"), {}},
        {"messiah.epub", QStringLiteral("Messiah"), QStringLiteral("Frank Herbert"), QStringLiteral("Dune: Messiah")},
        {"children.epub", QStringLiteral("Children of Dune"), QStringLiteral("FRANK HERBERT"), {}},
        {"emma.epub", QStringLiteral("Emma"), QStringLiteral("Jane Austen"), QStringLiteral("Novels")},
        {"long.epub", QString(140, QChar(0x0151)), QStringLiteral("Jokai Mor"), {}},
        {"egri.epub", QStringLiteral("Egri csillagok"), QStringLiteral("G\u00e1rdonyi G\u00e9za"), {}},
    };
}

class FuseMount : public ::testing::TestWithParam<FuseImage::Kind> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_image = std::make_unique<FuseImage>(GetParam(), m_dir.path());
        if (!m_image->Ok()) GTEST_SKIP() << m_image->Why().toStdString();
        m_journals = m_dir.filePath(QStringLiteral("journals"));
    }
    void TearDown() override { m_image.reset(); }

    QStringList WriteBooks(const QString& folder)
    {
        QDir().mkpath(folder);
        QStringList paths;
        for (const BookCase& book : Books()) {
            fixtures::BookSpec spec;
            spec.title = book.title;
            spec.creator = book.creator;
            spec.series = book.series;
            const QString path = folder + QLatin1Char('/') + QLatin1String(book.file);
            // Written beside, then copied in one go: fusefat cannot seek in a file it writes.
            const QString written = m_dir.filePath(QStringLiteral("written.epub"));
            fixtures::WriteBook(written, spec);
            WriteFile(path, ReadFile(written));
            paths << path;
        }
        return paths;
    }
    std::vector<RowResult> Pass(const QStringList& rows, const OrganizeOptions& options, bool dry)
    {
        OrganizePass pass(m_image->Root() + QStringLiteral("books"), true);
        pass.SetDryRun(dry);
        pass.SetJournalFolder(m_journals);
        RecordingRows host(rows, options);
        EXPECT_TRUE(pass.Run(host));
        return host.done;
    }
    // Dry, then real; they must agree row by row. Returns the real rows.
    std::vector<RowResult> DryThenReal(const QStringList& rows, const OrganizeOptions& options)
    {
        const QStringList before = TreeOf(m_image->Root());
        const std::vector<RowResult> dry = Pass(rows, options, true);
        EXPECT_EQ(TreeOf(m_image->Root()), before) << "the dry run changed nothing";
        const std::vector<RowResult> real = Pass(rows, options, false);
        EXPECT_EQ(dry.size(), real.size());
        for (size_t i = 0; i < std::min(dry.size(), real.size()); ++i) {
            SCOPED_TRACE("row " + std::to_string(i) + " " + rows[i].toStdString() + ": dry \"" +
                         dry[i].detail.toStdString() + "\", real \"" + real[i].detail.toStdString() + "\"");
            EXPECT_EQ(dry[i].outcome, real[i].outcome);
            EXPECT_EQ(dry[i].target, real[i].target);
        }
        return real;
    }
    std::map<QString, QByteArray> Contents(const QString& root)
    {
        std::map<QString, QByteArray> contents;
        for (const QString& entry : TreeOf(root))
            if (QFileInfo(root + entry).isFile()) contents[entry] = ReadFile(root + entry);
        return contents;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<FuseImage> m_image;
    QString m_journals;
};

OrganizeOptions Levels(bool move)
{
    OrganizeOptions options;
    options.SeriesLevel = true;
    options.Move = move;
    return options;
}

TEST_P(FuseMount, CopyTwiceThenMoveAndUndo)
{
    const QStringList sources = WriteBooks(m_dir.filePath(QStringLiteral("in")));

    // A copy pass, foretold row by row by its dry run.
    const std::vector<RowResult> copied = DryThenReal(sources, Levels(false));
    ASSERT_EQ(copied.size(), sources.size());
    EXPECT_EQ(copied[0].outcome, Outcome::Done) << copied[0].detail.toStdString();
    // A folder level with a character these file systems refuse cannot be made.
    EXPECT_EQ(copied[1].outcome, Outcome::Unreadable) << copied[1].detail.toStdString();
    // One author folder, however the books spell the name.
    EXPECT_EQ(copied[2].target,
              m_image->Root() + QStringLiteral("books/Frank Herbert//FRANK HERBERT - Children of Dune.epub"));
    EXPECT_EQ(copied[3].outcome, Outcome::Done) << copied[3].detail.toStdString();
    int filed = 0;
    for (const RowResult& row : copied) filed += row.outcome == Outcome::Done;
    const std::map<QString, QByteArray> afterCopy = Contents(m_image->Root());

    // A second pass files nothing again and overwrites nothing.
    const std::vector<RowResult> again = DryThenReal(sources, Levels(false));
    ASSERT_EQ(again.size(), copied.size());
    for (size_t i = 0; i < again.size(); ++i) {
        SCOPED_TRACE(sources[i].toStdString());
        EXPECT_EQ(again[i].outcome, copied[i].outcome == Outcome::Done ? Outcome::TargetExists : copied[i].outcome);
    }
    EXPECT_EQ(Contents(m_image->Root()), afterCopy);

    // A move pass from a folder on the same stick, then its undo.
    const QStringList onStick = WriteBooks(m_image->Root() + QStringLiteral("incoming"));
    // Books written long ago: fusefat stamps a renamed file with the time of the rename, so the
    // books the move puts in the collection no longer have the time they had.
    for (const QString& book : onStick) {
        const struct timespec times[2] = {{1577836801, 0}, {1577836801, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, N(book).constData(), times, 0), 0);
    }
    QDir(m_image->Root() + QStringLiteral("books")).removeRecursively();
    const std::map<QString, QByteArray> beforeMove = Contents(m_image->Root());
    const std::vector<RowResult> moved = DryThenReal(onStick, Levels(true));
    int movedCount = 0;
    for (size_t i = 0; i < moved.size(); ++i) {
        SCOPED_TRACE(onStick[i].toStdString());
        EXPECT_EQ(moved[i].outcome, copied[i].outcome) << moved[i].detail.toStdString();
        if (moved[i].outcome == Outcome::Done) {
            ++movedCount;
            EXPECT_FALSE(Exists(onStick[i]));
            EXPECT_EQ(moved[i].transfer, TransferKind::Renamed);
        }
    }
    EXPECT_EQ(movedCount, filed);
    const std::optional<PassRecord> record = LastUndoablePass(m_journals);
    ASSERT_TRUE(record.has_value());
    // Where the stick did not keep a book's time, the journal knows it by its bytes, and undo
    // takes every book back.
    for (const JournalBook& book : record->books) {
        const qint64 now = QFileInfo(book.target).lastModified().toMSecsSinceEpoch();
        if (std::llabs(now - book.mtimeMs) >= 2000) {
            EXPECT_TRUE(book.contentHash.has_value()) << book.target.toStdString();
        }
    }
    PassUndo undo(*record);
    const UndoSummary summary = undo.Run([&](const UndoRow& row) {
        EXPECT_EQ(row.outcome, UndoOutcome::TakenBack)
            << row.book.target.toStdString() << ": " << FaultText(row.detail, true).toStdString();
    });
    EXPECT_EQ(summary.takenBack, movedCount);
    const std::map<QString, QByteArray> afterUndo = Contents(m_image->Root());
    EXPECT_EQ(afterUndo, beforeMove);
    // Nothing of this program's is left on the stick.
    for (const QString& entry : TreeOf(m_image->Root()))
        EXPECT_FALSE(entry.contains(QStringLiteral(".varnok-"))) << entry.toStdString();
}

// fusefat takes no letters outside ASCII in names; exFAT takes them all. A book whose names the
// stick refuses is filed under their ASCII form, the dry run foretells it, the row says so, two
// books that meet at one ASCII name follow the rules of a name that is taken, and undo takes
// them back.
TEST_P(FuseMount, NamesTheStickRefusesAreFiledUnderTheirAsciiForm)
{
    const bool asciiOnly = GetParam() == FuseImage::Kind::Fat;
    const QString in = m_dir.filePath(QStringLiteral("in"));
    QDir().mkpath(in);
    QStringList sources;
    const struct {
        const char* file;
        QString title, creator;
    } books[] = {
        {"osz.epub", QStringLiteral("Ősz"), QStringLiteral("Толстой")},
        {"ascii.epub", QStringLiteral("Osz"), QStringLiteral("Tolstoj")},
        {"plain.epub", QStringLiteral("Plain"), QStringLiteral("Writer")},
        // A plain name past the 255 these file systems take: fusefat looks it up as missing, then
        // refuses to make it; the dry run must not take the lookup's word for it.
        {"long.epub", QString(270, QLatin1Char('L')), QStringLiteral("Writer")},
    };
    for (const auto& book : books) {
        fixtures::BookSpec spec;
        spec.title = book.title;
        spec.creator = book.creator;
        sources << in + QLatin1Char('/') + QLatin1String(book.file);
        fixtures::WriteBook(sources.last(), spec);
    }
    const QMap<QString, QByteArray> before = [&] {
        QMap<QString, QByteArray> bytes;
        for (const QString& source : sources) bytes.insert(source, ReadFile(source));
        return bytes;
    }();
    OrganizeOptions options;
    options.Move = true;
    const std::vector<RowResult> rows = DryThenReal(sources, options);
    ASSERT_EQ(rows.size(), 4u);
    const QString shelf = m_image->Root() + QStringLiteral("books/");
    const QString note = QStringLiteral(" (under an ASCII name: the device refuses the original)");
    if (asciiOnly) {
        EXPECT_EQ(rows[0].outcome, Outcome::Done) << rows[0].detail.toStdString();
        EXPECT_EQ(rows[0].target, shelf + QStringLiteral("Tolstoj/Tolstoj - Osz.epub"));
        EXPECT_EQ(rows[0].status, QStringLiteral("Ok") + note);
        EXPECT_EQ(ReadFile(rows[0].target), before.value(sources[0]));
        EXPECT_EQ(rows[1].outcome, Outcome::TargetExists) << "the ASCII name is the first book's";
        EXPECT_EQ(rows[1].target, rows[0].target);
        EXPECT_TRUE(Exists(sources[1]));
    } else {
        EXPECT_EQ(rows[0].outcome, Outcome::Done) << rows[0].detail.toStdString();
        EXPECT_EQ(rows[0].target,
                  shelf + books[0].creator + QStringLiteral("/") + books[0].creator + QStringLiteral(" - ") +
                      books[0].title + QStringLiteral(".epub"));
        EXPECT_EQ(rows[0].status, QStringLiteral("Ok"));
        EXPECT_EQ(rows[1].outcome, Outcome::Done);
    }
    EXPECT_EQ(rows[2].outcome, Outcome::Done);
    EXPECT_EQ(rows[2].status, QStringLiteral("Ok")) << "a plain name is filed as it is";
    EXPECT_EQ(rows[3].outcome, Outcome::TransferFailed) << rows[3].detail.toStdString();
    EXPECT_TRUE(Exists(sources[3]));

    const std::optional<PassRecord> record = LastUndoablePass(m_journals);
    ASSERT_TRUE(record.has_value());
    PassUndo undo(*record);
    const UndoSummary summary = undo.Run({});
    EXPECT_EQ(summary.takenBack, asciiOnly ? 2 : 3);
    for (const QString& source : sources) EXPECT_EQ(ReadFile(source), before.value(source)) << source.toStdString();
    EXPECT_TRUE(TreeOf(shelf).isEmpty()) << TreeOf(shelf).join(QLatin1Char(' ')).toStdString();
}

// A move onto the stick killed after each step in turn, then run again as a user would: every book
// ends up exactly once, whole, under its own name, whichever step the kill cut. On these file
// systems a book's name is held by a reservation while it is published, and a move is a copy,
// then the source's removal: the states a kill leaves there are their own.
TEST_P(FuseMount, AMoveKilledAfterAnyStepAndRunAgainLeavesEachBookOnce)
{
    const QList<std::pair<const char*, QString>> books{{"a.epub", QStringLiteral("Alpha")},
                                                       {"b.epub", QStringLiteral("Beta")}};
    bool killed = true;
    for (int kill = 1; killed && kill < 40; ++kill) {
        SCOPED_TRACE(kill);
        const QString in = m_dir.filePath(QStringLiteral("in%1").arg(kill));
        QDir().mkpath(in);
        QStringList sources;
        std::map<QString, QByteArray> bytes;  // the book's own name on the stick -> its bytes
        for (const auto& [file, title] : books) {
            fixtures::BookSpec spec;
            spec.title = title;
            spec.creator = QStringLiteral("Writer");
            sources << in + QLatin1Char('/') + QLatin1String(file);
            fixtures::WriteBook(sources.last(), spec);
            bytes[QStringLiteral("books%1/Writer/Writer - %2.epub").arg(kill).arg(title)] = ReadFile(sources.last());
        }
        OrganizeOptions options;
        options.Move = true;
        const QString out = m_image->Root() + QStringLiteral("books%1").arg(kill);
        const pid_t pid = ::fork();
        if (pid == 0) {
            // The pass's own steps and those inside each transfer (a temporary file made, the
            // name reserved, the copy published, ...), counted together.
            int steps = 0;
            auto step = [&] {
                if (++steps == kill) ::_exit(77);
            };
            SetStepHookForTesting([&](const char*) { step(); });
            TransferSeams seams;
            seams.step = [&](TransferStep) { step(); };
            OrganizePass pass(out, true);
            pass.SetTransferSeamsForTesting(seams);
            pass.SetJournalFolder(m_journals);
            RecordingRows host(sources, options);
            pass.Run(host);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        killed = WEXITSTATUS(status) == 77;

        FinishInterruptedPasses(m_journals);
        QStringList left;
        for (const QString& source : sources)
            if (Exists(source)) left << source;
        OrganizePass again(out, true);
        again.SetJournalFolder(m_journals);
        RecordingRows host(left, options);
        EXPECT_TRUE(again.Run(host));

        // Each book once: on the stick under its own name, and nowhere else.
        for (const auto& [name, content] : bytes) {
            EXPECT_EQ(ReadFile(m_image->Root() + name), content) << name.toStdString();
        }
        for (const QString& source : sources) EXPECT_FALSE(Exists(source)) << source.toStdString();
        QStringList onStick;
        for (const QString& entry : TreeOf(out))
            if (QFileInfo(out + QLatin1Char('/') + entry).isFile()) onStick << entry;
        EXPECT_EQ(onStick.size(), 2) << onStick.join(QLatin1Char(' ')).toStdString();
    }
    EXPECT_FALSE(killed) << "the pass ran to its end at last";
}

// The real varnok-cli moving books onto the stick, ended with SIGKILL at a moment that moves on a
// little each round, then run again as a user would: every book ends up once, whole, under its
// own name, and nothing of this program's is left on the stick.
TEST_P(FuseMount, ARealMoveKilledAtAnyMomentAndRunAgainLeavesEachBookOnce)
{
    constexpr int kRounds = 20;
    constexpr int kBooks = 6;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const QString in = m_dir.filePath(QStringLiteral("kill%1").arg(round));
        QDir().mkpath(in);
        std::map<QString, QByteArray> expected;  // below the output folder -> the book's bytes
        for (int i = 0; i < kBooks; ++i) {
            fixtures::BookSpec spec;
            spec.title = QStringLiteral("Title %1").arg(i);
            spec.creator = QStringLiteral("Writer");
            const QString book = in + QStringLiteral("/b%1.epub").arg(i);
            fixtures::WriteBook(book, spec);
            expected[QStringLiteral("Writer/Writer - Title %1.epub").arg(i)] = ReadFile(book);
        }
        const QString out = m_image->Root() + QStringLiteral("k%1").arg(round);
        const QStringList args{QStringLiteral("organize"), QStringLiteral("--move"), QStringLiteral("--output"), out,
                               in};
        QProcess killed;
        killed.setProcessChannelMode(QProcess::MergedChannels);
        killed.start(QStringLiteral(VARNOK_CLI_PATH), args);
        ASSERT_TRUE(killed.waitForStarted());
        std::this_thread::sleep_for(std::chrono::milliseconds(15 * round));
        ::kill(static_cast<pid_t>(killed.processId()), SIGKILL);
        killed.waitForFinished(60000);

        QProcess again;
        again.setProcessChannelMode(QProcess::MergedChannels);
        again.start(QStringLiteral(VARNOK_CLI_PATH), args);
        ASSERT_TRUE(again.waitForFinished(60000));
        const QString said = QString::fromLocal8Bit(again.readAll());

        for (const auto& [name, bytes] : expected)
            EXPECT_EQ(ReadFile(out + QLatin1Char('/') + name), bytes) << name.toStdString() << "\n"
                                                                      << said.toStdString();
        EXPECT_TRUE(QDir(in).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "a book left at its source";
        const QStringList onStick = TreeOf(out + QLatin1Char('/'));
        EXPECT_EQ(onStick,
                  (QStringList{QStringLiteral("Writer")} +
                   [&] {
                       QStringList names;
                       for (const auto& entry : expected) names << entry.first;
                       return names;
                   }()))
            << onStick.join(QLatin1Char(' ')).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Images, FuseMount, ::testing::Values(FuseImage::Kind::Fat, FuseImage::Kind::Exfat),
                         [](const ::testing::TestParamInfo<FuseImage::Kind>& info) {
                             return info.param == FuseImage::Kind::Fat ? std::string("Fat") : std::string("Exfat");
                         });

}  // namespace
