// The transfer where the file system has none of the better ways: the no-replace rename says
// EINVAL, links say EPERM and unnamed temporary files EOPNOTSUPP, as on FAT and exFAT through
// FUSE. The seams answer so on an ordinary file system, and a crash at each step is a real one:
// a child process that ends itself there.

#include "organize/transfer/NoReplacePublish.h"
#include "organize/transfer/SafeTransfer.h"
#include "organize/fs/TemporaryFiles.h"

#include "RefusingSeams.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace testsupport;

namespace {

// Turns a path into the local 8-bit bytes that ReserveName, WhatIsAt and the clean-up calls take,
// so each check looks at the same name the transfer used.
QByteArray N(const QString& path)
{
    return QFile::encodeName(path);
}

// Each test gets a fresh in/ and out/ folder below one temporary folder and passes m_seams to
// every transfer, so the transfer meets refusals instead of the file system's own answers;
// m_refusals counts how often each refused way was tried.
class WithoutNoReplace : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_in = m_dir.filePath(QStringLiteral("in"));
        m_out = m_dir.filePath(QStringLiteral("out"));
        ASSERT_TRUE(QDir().mkpath(m_in));
        ASSERT_TRUE(QDir().mkpath(m_out));
        // Taken once for the tests that need no step callback; tests that act at a step build
        // their own seams from m_refusals.Seams(callback).
        m_seams = m_refusals.Seams();
    }

    // Always the same name in/book.epub, so a second call overwrites the first book; the racing
    // test names its sources itself because several must coexist.
    QString Source(const QByteArray& data)
    {
        const QString path = m_in + QStringLiteral("/book.epub");
        WriteFile(path, data);
        return path;
    }

    QTemporaryDir m_dir;
    QString m_in, m_out;
    Refusals m_refusals;
    TransferSeams m_seams;
};

using Transfer = TransferResult (*)(const QString&, const QString&, const TransferSeams&, FileSystemAnswers*);
// Copy and Move share the Transfer signature so that each test can loop over kModes and run the
// same cases in both modes.
TransferResult Copy(const QString& source, const QString& target, const TransferSeams& seams,
                    FileSystemAnswers* answers)
{
    return CopyNoReplace(SourceFile::Open(source), target, seams, answers);
}
TransferResult Move(const QString& source, const QString& target, const TransferSeams& seams,
                    FileSystemAnswers* answers)
{
    return MoveNoReplace(SourceFile::Open(source), target, {}, seams, answers);
}
struct Mode {
    const char* name;
    Transfer transfer;
    bool keepsSource;
};
// keepsSource says whether the source is still there after a Done result: copy leaves it, move
// takes it away.
const Mode kModes[] = {{"copy", &Copy, true}, {"move", &Move, false}};

// A reservation as a killed pass leaves it: made, and its maker gone.
void LeaveStaleReservation(const QString& target)
{
    // ReserveName returns 0 and an open descriptor; closing it at once leaves the reservation with
    // no holder, which WhatIsAt reports as StaleReservation.
    int fd = -1;
    ASSERT_EQ(ReserveName(N(target), fd), 0);
    ::close(fd);
}

TEST_F(WithoutNoReplace, FilesBooksAndNeverReplacesWhatStandsThere)
{
    // 300 KiB of noise from seed 3, so the target's bytes show whether this book or something else
    // ended up there.
    const QByteArray book = Noise(300 * 1024, 3);
    const QByteArray foreign("a file that someone else put there");
    // What stands at the target before the transfer, and what the transfer must do about it.
    const struct Case {
        const char* what;
        std::function<void(const QString& target)> prepare;
        TransferStatus status;
    } cases[] = {
        {"nothing", [](const QString&) {}, TransferStatus::Done},
        {"a foreign file", [&](const QString& t) { WriteFile(t, foreign); }, TransferStatus::TargetExists},
        {"a foreign file holding a reservation's size", [&](const QString& t) { WriteFile(t, QByteArray(59, 'x')); },
         TransferStatus::TargetExists},
        {"a reservation a killed pass left", [](const QString& t) { LeaveStaleReservation(t); }, TransferStatus::Done},
    };
    // Of the four cases only the empty target and the stale reservation end Done; the 59-byte
    // foreign file shows that a file merely as large as a reservation is still someone else's file
    // and is refused.
    for (const Mode& mode : kModes) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(mode.name) + ", " + c.what);
            const QString source = Source(book);
            const QString target = m_out + QStringLiteral("/target.epub");
            // Each case starts from an empty target name and prepares only its own obstacle;
            // before keeps that obstacle's bytes to prove a refused transfer left them untouched.
            QFile::remove(target);
            c.prepare(target);
            const QByteArray before = Exists(target) ? ReadFile(target) : QByteArray();

            const TransferResult result = mode.transfer(source, target, m_seams, nullptr);

            // ASSERT rather than EXPECT, so a wrong status stops the case before the content
            // checks run against a state they were not written for.
            ASSERT_EQ(result.status, c.status) << FaultText(result.fault, true).toStdString();
            if (c.status == TransferStatus::Done) {
                EXPECT_EQ(ReadFile(target), book);
                EXPECT_EQ(Exists(source), mode.keepsSource);
            } else {
                EXPECT_EQ(ReadFile(target), before);
                EXPECT_EQ(ReadFile(source), book);
            }
            // No temporary file and no reservation stays behind.
            EXPECT_EQ(TreeOf(m_out), QStringList{QStringLiteral("target.epub")});
        }
    }
}

TEST_F(WithoutNoReplace, OfManyRacingForOneTargetExactlyOneWins)
{
    constexpr int kRacers = 4;
    // Ten rounds of four racers; each racer's noise seed is round * 4 + i, for example 11 for
    // racer 3 in round 2, so every source differs and the target's bytes name the winner.
    for (int round = 0; round < 10; ++round) {
        const QString target = m_out + QStringLiteral("/contested.epub");
        QFile::remove(target);
        std::vector<QByteArray> data;
        std::vector<QString> sources;
        for (int i = 0; i < kRacers; ++i) {
            data.push_back(Noise(64 * 1024, static_cast<unsigned>(round * kRacers + i)));
            sources.push_back(m_in + QStringLiteral("/racer%1.epub").arg(i));
            WriteFile(sources.back(), data.back());
        }
        std::vector<TransferStatus> status(kRacers);
        std::vector<std::thread> racers;
        // Each thread writes only its own slot of status, and all are joined before any slot is
        // read.
        for (int i = 0; i < kRacers; ++i)
            racers.emplace_back([&, i] { status[i] = Copy(sources[i], target, m_seams, nullptr).status; });
        for (std::thread& racer : racers) racer.join();

        int winners = 0;
        for (int i = 0; i < kRacers; ++i) {
            if (status[i] == TransferStatus::Done) {
                ++winners;
                EXPECT_EQ(ReadFile(target), data[i]);
            } else {
                EXPECT_EQ(status[i], TransferStatus::TargetExists);
            }
        }
        // Exactly one Done, the rest TargetExists, and out/ holds only the target: a losing racer
        // leaves neither a temporary file nor a reservation.
        EXPECT_EQ(winners, 1);
        EXPECT_EQ(TreeOf(m_out), QStringList{QStringLiteral("contested.epub")});
    }
}

TEST_F(WithoutNoReplace, AReservationThatAProcessHoldsIsLeftAlone)
{
    const QString target = m_out + QStringLiteral("/held.epub");
    // The descriptor stays open, so the reservation has a living holder: the copy must refuse it
    // and ClearStaleReservation must not remove it.
    int held = -1;
    ASSERT_EQ(ReserveName(N(target), held), 0);
    EXPECT_EQ(WhatIsAt(N(target)), AtName::HeldReservation);

    EXPECT_EQ(Copy(Source("book"), target, m_seams, nullptr).status, TransferStatus::TargetExists);
    EXPECT_FALSE(ClearStaleReservation(N(target)));
    EXPECT_TRUE(Exists(target));

    ::close(held);  // its maker ends: now it is a leftover
    EXPECT_EQ(WhatIsAt(N(target)), AtName::StaleReservation);
    EXPECT_EQ(Copy(Source("book"), target, m_seams, nullptr).status, TransferStatus::Done);
    EXPECT_EQ(ReadFile(target), QByteArray("book"));
}

TEST_F(WithoutNoReplace, WhatAFileSystemRefusedIsAskedOncePerPass)
{
    // One answers object for all calls, so what a refused way answered is remembered: three copies
    // try each refused way once in total.
    FileSystemAnswers answers;
    for (int i = 0; i < 3; ++i) {
        const TransferResult result = Copy(Source(Noise(1000, i)), m_out + QStringLiteral("/%1.epub").arg(i), m_seams,
                                           &answers);
        ASSERT_EQ(result.status, TransferStatus::Done) << FaultText(result.fault, true).toStdString();
    }
    EXPECT_EQ(m_refusals.unnamed, 1);
    EXPECT_EQ(m_refusals.renames, 1);
    EXPECT_EQ(m_refusals.links, 1);
    // The move still ends Renamed without trying the no-replace rename or a link again, as the
    // answers from the copies are reused.
    const TransferResult moved = Move(Source("moved"), m_out + QStringLiteral("/m.epub"), m_seams, &answers);
    ASSERT_EQ(moved.status, TransferStatus::Done);
    EXPECT_EQ(moved.kind, TransferKind::Renamed);
    EXPECT_EQ(m_refusals.renames, 1);
    EXPECT_EQ(m_refusals.links, 1);
}

TEST_F(WithoutNoReplace, ABookSavedAnewWhileItsNameIsReservedIsNotPublished)
{
    for (const Mode& mode : kModes) {
        SCOPED_TRACE(mode.name);
        const QString source = Source(Noise(100 * 1024, 11));
        const QString target = m_out + QStringLiteral("/changed.epub");
        const QByteArray saved = Noise(120 * 1024, 12);
        // Between the reservation and the rename, the reader saves the book again.
        TransferSeams seams = m_refusals.Seams([&](TransferStep reached) {
            if (reached == TransferStep::NameReserved) WriteFile(source, saved);
        });

        const TransferResult result = mode.transfer(source, target, seams, nullptr);

        EXPECT_EQ(result.status, TransferStatus::Failed);
        EXPECT_EQ(result.fault.msg, std::optional<Msg>(Msg::FaultBookChanged))
            << FaultText(result.fault, true).toStdString();
        EXPECT_EQ(ReadFile(source), saved);
        // Neither the reservation nor the temporary file stays.
        EXPECT_EQ(TreeOf(m_out), QStringList());
    }
}

TEST_F(WithoutNoReplace, ACrashAtAnyStepLeavesNoPartialBookAndTheNextPassFilesIt)
{
    const QByteArray book = Noise(2 * 1024 * 1024 + 5, 7);
    const TransferStep steps[] = {TransferStep::TemporaryMade, TransferStep::DataWritten, TransferStep::NameReserved,
                                  TransferStep::Published};
    for (const Mode& mode : kModes) {
        for (const TransferStep step : steps) {
            SCOPED_TRACE(std::string(mode.name) + ", crash at step " + std::to_string(static_cast<int>(step)));
            const QString source = Source(book);
            const QString target = m_out + QStringLiteral("/crashed.epub");
            QFile::remove(target);

            // The child runs the transfer and ends with _exit(77) when the chosen step is reached,
            // skipping destructors and exit handlers; if the step never comes it ends with 0, and
            // the parent tells the two apart by the exit code.
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                Refusals refusals;
                mode.transfer(source, target, refusals.Seams([step](TransferStep reached) {
                    if (reached == step) ::_exit(77);  // no clean-up of any kind, as in a kill
                }),
                              nullptr);
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            // Only copy, and move at NameReserved or Published, are required to reach their step,
            // since a move never passes TemporaryMade or DataWritten.
            const bool reached = WEXITSTATUS(status) == 77;
            // A move within one file system never makes a temporary file.
            if (mode.keepsSource || step == TransferStep::NameReserved || step == TransferStep::Published) {
                EXPECT_TRUE(reached);
            }

            // Under the target name: nothing, the whole book, or a reservation the next pass knows.
            if (Exists(target) && ReadFile(target) != book) {
                // Anything under the target that is not the whole book must be a reservation with
                // no holder, which the next transfer may take over.
                EXPECT_EQ(WhatIsAt(N(target)), AtName::StaleReservation);
            }
            // The book is never lost.
            EXPECT_TRUE(ReadFile(source) == book || ReadFile(target) == book);

            // The next pass clears what the crash left and files the book.
            EXPECT_EQ(ClearStaleTemporaries(N(m_out)) > 0,
                      reached && mode.keepsSource && step != TransferStep::Published);
            // ClearStaleTemporaries has just removed something only when a copy crashed before
            // Published. If a move had already carried the book away, a new copy is written for
            // the next pass.
            const QString again = Exists(source) ? source : Source(book);
            const TransferResult result = mode.transfer(again, target, m_seams, nullptr);
            // After a crash at Published the whole book may already stand at the target, and the
            // next transfer then rightly reports TargetExists.
            const bool filedBefore = ReadFile(target) == book && result.status == TransferStatus::TargetExists;
            EXPECT_TRUE(result.status == TransferStatus::Done || filedBefore)
                << FaultText(result.fault, true).toStdString();
            EXPECT_EQ(ReadFile(target), book);
            EXPECT_EQ(TreeOf(m_out), QStringList{QStringLiteral("crashed.epub")});
            // Removes the source so the next step and mode begin with only what Source writes.
            QFile::remove(again);
        }
    }
}

// Two temporaries are made, one kept open and one whose descriptor is closed at once, beside
// look-alike names and two probe folders.
TEST(TemporaryFiles, OnlyThisProgramsUnheldTemporariesGo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray folder = N(dir.path());
    const TemporaryFile held = MakeTemporaryFile(folder);
    ASSERT_GE(held.fd, 0);
    const TemporaryFile left = MakeTemporaryFile(folder);
    ASSERT_GE(left.fd, 0);
    ::close(left.fd);  // its writer died
    const QString leftName = QFileInfo(QFile::decodeName(left.path)).fileName();
    const QString heldName = QFileInfo(QFile::decodeName(held.path)).fileName();
    // Names that only look alike, and a probe folder of a dry run with an empty trial inside.
    const QStringList others{QStringLiteral(".varnok-abc.part"), QStringLiteral(".varnok-abcdef.partial"),
                             QStringLiteral("varnok-abcdef.part"), QStringLiteral(".varnok-abc_ef.part"),
                             QStringLiteral("book.epub")};
    // Each of these names differs only slightly from the temporaries' naming, and all must survive
    // the clean-up.
    for (const QString& name : others) WriteFile(dir.filePath(name), "keep");
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral(".varnok-Probe1.part/Dune: Messiah"))));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral(".varnok-Probe2.part/kept"))));
    WriteFile(dir.filePath(QStringLiteral(".varnok-Probe2.part/kept/file")), "data");

    // The count of 2 is the closed temporary plus the probe folder holding only an empty folder;
    // the held temporary and the probe folder that still holds a file stay.
    EXPECT_EQ(ClearStaleTemporaries(folder), 2);

    QStringList expected = others;
    expected << heldName << QStringLiteral(".varnok-Probe2.part") << QStringLiteral(".varnok-Probe2.part/kept")
             << QStringLiteral(".varnok-Probe2.part/kept/file");
    expected.sort();
    EXPECT_EQ(TreeOf(dir.path()), expected);
    // The temporary whose writer was gone is not left, while the held one is.
    EXPECT_FALSE(expected.contains(leftName));
    ::close(held.fd);
}

}  // namespace
