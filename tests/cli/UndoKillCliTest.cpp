// varnok-cli organize and undo killed with SIGKILL at real moments, and undo started while its
// pass still runs: whatever happened, undo leaves every book once at its source path with its
// original bytes, and the journal stays readable.

#include "CliRunner.h"
#include "EpubBuilder.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <thread>

#include <gtest/gtest.h>

using namespace clitest;
using namespace testsupport;

namespace {

class UndoKillCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_in = m_dir.filePath("in");
        m_out = m_dir.filePath("out");
        for (int i = 0; i < 150; ++i) {
            fixtures::BookSpec spec;
            spec.title = QString("Title %1").arg(i);
            spec.creator = QString("Author %1").arg(i % 7);
            spec.padding = Noise(20 * 1024, static_cast<unsigned>(i + 1));
            const QString path = m_in + QString("/shelf%1/b%2.epub").arg(i % 5).arg(i);
            QDir().mkpath(QFileInfo(path).path());
            fixtures::WriteBook(path, spec);
        }
        m_original = Snapshot();
    }
    QMap<QString, QByteArray> Snapshot() const
    {
        QMap<QString, QByteArray> tree;
        for (const QString& entry : TreeOf(m_dir.path())) {
            if (entry.startsWith("state") || entry.startsWith("config")) continue;
            const QString path = m_dir.filePath(entry);
            tree.insert(entry, QFileInfo(path).isDir() ? QByteArray("<folder>") : ReadFile(path));
        }
        return tree;
    }
    QString Journal() const
    {
        const QString folder = m_cli.StateHome() + "/Varnok/journal";
        const QStringList names = QDir(folder).entryList({"*.jsonl"}, QDir::Files, QDir::Name);
        return names.isEmpty() ? QString() : folder + '/' + names.last();
    }
    // Waits until the newest journal holds at least lines occurrences of what, or the process
    // ends. A pass makes its journal only once it runs: until then the newest is an earlier
    // pass's, which older names, so that its lines are not taken for the new pass's.
    bool WaitFor(QProcess& process, const QByteArray& what, int lines, const QString& older = QString()) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline && process.state() == QProcess::Running) {
            const QString journal = Journal();
            if (!journal.isEmpty() && journal != older && ReadFile(journal).count(what) >= lines) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    static void Kill(QProcess& process)
    {
        ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
        process.waitForFinished(30000);
    }
    // The undo that follows a kill: every book back, in a run or two (a second is needed only
    // when the first met a cut-off line, which it reports and drops).
    void UndoEverything()
    {
        CliRun undo = m_cli.Run({"undo"});
        if (undo.exitCode != 0 && undo.err.contains("cut off")) undo = m_cli.Run({"undo"});
        EXPECT_EQ(undo.exitCode, 0) << undo.err.toStdString();
        EXPECT_TRUE(Snapshot() == m_original) << "every book once, at its source, with its bytes";
    }

    QTemporaryDir m_dir;
    CliRunner m_cli{m_dir.path(), Language::English};
    QString m_in, m_out;
    QMap<QString, QByteArray> m_original;
};

TEST_F(UndoKillCli, APassKilledAtAnyMomentIsUndoneCompletely)
{
    for (const int filed : {1, 60, 140}) {
        SCOPED_TRACE(filed);
        const QString earlier = Journal();
        std::unique_ptr<QProcess> pass = m_cli.Start({"organize", "--move", "--output", m_out, m_in});
        ASSERT_TRUE(pass->waitForStarted());
        const bool reached = WaitFor(*pass, "\"type\":\"book\"", filed, earlier);
        Kill(*pass);
        if (!reached) GTEST_SKIP() << "the pass ended before the kill";
        UndoEverything();
    }
}

TEST_F(UndoKillCli, AnUndoKilledAtAnyMomentIsFinishedByTheNext)
{
    for (const int undone : {1, 70}) {
        SCOPED_TRACE(undone);
        ASSERT_EQ(m_cli.Run({"organize", "--move", "--output", m_out, m_in}).exitCode, 0);
        std::unique_ptr<QProcess> undo = m_cli.Start({"undo"});
        ASSERT_TRUE(undo->waitForStarted());
        const bool reached = WaitFor(*undo, "\"type\":\"undo\"", undone);
        Kill(*undo);
        // On a busy machine the kill can land only after the undo has taken back every book, or
        // has ended: then nothing was cut short, and there is no partly undone pass to look at.
        const bool cutShort = reached && undo->exitStatus() == QProcess::CrashExit &&
            ReadFile(Journal()).count("\"type\":\"undo\"") < 150;
        if (!cutShort) GTEST_SKIP() << "the undo ended before the kill";
        const CliRun list = m_cli.Run({"undo", "--list"});
        EXPECT_TRUE(list.out.contains("partly undone, ")) << list.out.toStdString();
        UndoEverything();
    }
}

TEST_F(UndoKillCli, UndoRefusesAPassThatStillRunsAndWaitWaitsForIt)
{
    std::unique_ptr<QProcess> pass = m_cli.Start({"organize", "--move", "--output", m_out, m_in});
    ASSERT_TRUE(pass->waitForStarted());
    if (!WaitFor(*pass, "\"type\":\"book\"", 1)) GTEST_SKIP() << "the pass ended before undo could start";
    const CliRun refused = m_cli.Run({"undo"});
    if (refused.exitCode == 0) {
        // The pass had let go of its journal (it was only reporting): then all of it came back.
        EXPECT_EQ(refused.Lines().size(), 150);
        EXPECT_EQ(CliRunner::Finish(*pass).exitCode, 0);
    } else {
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_TRUE(refused.err.contains("the pass is still running")) << refused.err.toStdString();
        EXPECT_TRUE(refused.out.isEmpty());
        std::unique_ptr<QProcess> waiting = m_cli.Start({"undo", "--wait"});
        ASSERT_TRUE(waiting->waitForStarted());
        const CliRun passRun = CliRunner::Finish(*pass);
        EXPECT_EQ(passRun.exitCode, 0) << passRun.err.toStdString();
        const CliRun waited = CliRunner::Finish(*waiting);
        EXPECT_EQ(waited.exitCode, 0) << waited.err.toStdString();
        EXPECT_EQ(waited.Lines().size(), 150) << "every book the pass filed is in its journal";
    }
    EXPECT_TRUE(Snapshot() == m_original);
}

}  // namespace
