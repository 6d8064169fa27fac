#pragma once
// The fixture of the watch process tests: a temporary home with a watched folder "in", an output
// folder "out", a staging folder outside the watch where books are prepared, and a short quiet
// time so that the tests do not wait long.

#include "CliRunner.h"
#include "EpubBuilder.h"
#include "FormatBooks.h"
#include "TestSupport.h"
#include "WatchRun.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>

namespace clitest {

class WatchTest : public ::testing::Test {
protected:
    // Short, so that tests are quick; every wait for a line allows far more than this.
    static constexpr int kQuietMs = 300;

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_in = m_dir.filePath(QStringLiteral("in"));
        m_out = m_dir.filePath(QStringLiteral("out"));
        m_stage = m_dir.filePath(QStringLiteral("stage"));
        QDir().mkpath(m_in);
        QDir().mkpath(m_stage);
        m_cli.SetEnvironment(QStringLiteral("VARNOK_WATCH_QUIET_MS"), QString::number(kQuietMs));
        m_cli.SetEnvironment(QStringLiteral("HOME"), m_dir.path());
    }

    // A book written in the staging folder, outside every watch; of the format its name says
    // (FormatBooks.h), an EPUB book for a download's name.
    QString Staged(const QString& relative, const QString& title, const QString& creator = QStringLiteral("Ann Author"))
    {
        return Write(m_stage + QLatin1Char('/') + relative, title, creator);
    }
    // A book written straight into the watched folder (before a watch starts).
    QString Book(const QString& relative, const QString& title, const QString& creator = QStringLiteral("Ann Author"))
    {
        return Write(m_in + QLatin1Char('/') + relative, title, creator);
    }
    // A watch of "in" into "out", without desktop notifications, with extra options.
    std::unique_ptr<WatchRun> StartWatch(const QStringList& extra)
    {
        return std::make_unique<WatchRun>(
            m_cli,
            QStringList{QStringLiteral("--no-notify"), QStringLiteral("--output"), m_out} + extra + QStringList{m_in});
    }
    QStringList Journals() const
    {
        return QDir(m_cli.StateHome() + QStringLiteral("/Varnok/journal"))
            .entryList({QStringLiteral("*.jsonl")}, QDir::Files, QDir::Name);
    }
    QString JournalPath(const QString& name) const
    {
        return m_cli.StateHome() + QStringLiteral("/Varnok/journal/") + name;
    }

    QTemporaryDir m_dir;
    CliRunner m_cli{m_dir.path(), Language::English};
    QString m_in, m_out, m_stage;

private:
    static QString Write(const QString& path, const QString& title, const QString& creator)
    {
        fixtures::AnyBook book;
        book.title = title;
        book.creator = creator;
        QDir().mkpath(QFileInfo(path).path());
        fixtures::WriteAnyBook(path, book);
        return path;
    }
};

}  // namespace clitest
