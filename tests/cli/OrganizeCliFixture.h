#pragma once
// The fixture of the organize process tests: a temporary folder with books in "in", an "out"
// folder for the collection, and the runner of the real program.

#include "CliRunner.h"
#include "EpubBuilder.h"
#include "FormatBooks.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>

namespace clitest {

class CliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_in = m_dir.filePath(QStringLiteral("in"));
        m_out = m_dir.filePath(QStringLiteral("out"));
        QDir().mkpath(m_in);
    }
    std::unique_ptr<QProcess> Start(const QStringList& args) { return m_cli.Start(args); }
    static CliRun Finish(QProcess& process, const QByteArray& input = {}) { return CliRunner::Finish(process, input); }
    CliRun Cli(const QStringList& args, const QByteArray& input = {}) { return m_cli.Run(args, input); }
    // A book of the format its name says (FormatBooks.h) at in/relative; its path.
    QString Book(const QString& relative, const QString& title, const QString& creator, const QString& series = {})
    {
        fixtures::AnyBook book;
        book.title = title;
        book.creator = creator;
        book.series = series;
        const QString path = m_in + QLatin1Char('/') + relative;
        QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
        fixtures::WriteAnyBook(path, book);
        return path;
    }
    static bool StatusFits(int outcome, const QString& status)
    {
        switch (outcome) {
        case 1: return status == QLatin1String("Ok");
        case 2:
            return status == QStringLiteral("Hiba a következö fájlnál ") || status == QLatin1String("Error with file ");
        case 3:
            return status == QStringLiteral("A fajlnev már létezik") ||
                status == QLatin1String("The file name already exists");
        case 4:
            return status == QStringLiteral("Epub olvasasi hiba valoszinüleg hibás fajl") ||
                status == QLatin1String("Epub reading error is actually a faulty file");
        default: return false;
        }
    }

    QTemporaryDir m_dir;
    CliRunner m_cli{m_dir.path()};
    QString m_in, m_out;
};

}  // namespace clitest
