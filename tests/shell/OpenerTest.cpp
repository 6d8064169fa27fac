// What registering the file-manager entries must never change: the program the desktop opens
// each type of book with. Nor does the installed application entry offer the program as one.

#include "ShellTestSupport.h"

#include "shell/RunElevatedSupport.h"
#include "shell/ShellMenus.h"
#include "shell/ShellRegistry.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace shelltest;

namespace {

QString EpubVerb()
{
    return QStringLiteral("SystemFileAssociations\\.epub\\shell\\") + ShellMenuCaption;
}

// What the desktop opens a book with, asked the way desktops ask, with only a private set of data
// folders: the prefix before a "system" folder holding an e-book reader.
class DefaultOpener : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_prefix = m_dir.filePath(QStringLiteral("share"));
        m_env.emplace(kShellPrefixEnvVar, m_prefix);
        m_updater = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
        if (m_updater.isEmpty()) GTEST_SKIP() << "update-desktop-database is not installed";
        for (const char* tool : {"xdg-mime", "gio"}) {
            const QString path = QStandardPaths::findExecutable(QLatin1String(tool));
            if (!path.isEmpty()) m_tools.insert(QLatin1String(tool), path);
        }
        if (m_tools.isEmpty()) GTEST_SKIP() << "neither xdg-mime nor gio is installed";
        ASSERT_TRUE(m_home.isValid());
        WriteTextFile(m_home.filePath(QStringLiteral("system/applications/reader.desktop")),
                      QStringLiteral("[Desktop Entry]\nType=Application\nName=Reader\nExec=/bin/true %f\n"
                                     "MimeType=%1;\n")
                          .arg(KnownBookTypes().join(QLatin1Char(';')))
                          .toUtf8());
        Refresh(m_home.filePath(QStringLiteral("system/applications")));
    }

    void Refresh(const QString& folder) const
    {
        ASSERT_EQ(RunProcess(m_updater, {folder}, QProcessEnvironment::systemEnvironment()).exitCode, 0);
    }

    // Each tool's whole answer for each book type.
    QMap<QString, QString> Answers() const
    {
        QMap<QString, QString> answers;
        for (const QString& type : KnownBookTypes()) {
            const QMap<QString, QString> ofType = Answers(type);
            for (auto it = ofType.begin(); it != ofType.end(); ++it)
                answers.insert(type + QLatin1Char(' ') + it.key(), *it);
        }
        return answers;
    }
    QMap<QString, QString> Answers(const QString& type) const
    {
        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        env.insert(QStringLiteral("HOME"), m_home.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), m_home.filePath(QStringLiteral("etc")));
        env.insert(QStringLiteral("XDG_DATA_DIRS"),
                   Prefix() + QLatin1Char(':') + m_home.filePath(QStringLiteral("system")));
        env.insert(QStringLiteral("GIO_USE_VFS"), QStringLiteral("local"));
        QMap<QString, QString> answers;
        for (auto it = m_tools.begin(); it != m_tools.end(); ++it) {
            const QStringList args = it.key() == QLatin1String("gio")
                ? QStringList{QStringLiteral("mime"), type}
                : QStringList{QStringLiteral("query"), QStringLiteral("default"), type};
            answers.insert(it.key(), RunProcess(it.value(), args, env).out);
        }
        return answers;
    }

    QString Prefix() const { return m_prefix; }

    QTemporaryDir m_dir;
    QString m_prefix;
    std::optional<ScopedEnv> m_env;
    QString m_updater;
    QMap<QString, QString> m_tools;
    QTemporaryDir m_home;
};

TEST_F(DefaultOpener, RegisteringLeavesTheOpenerOfBooksAsItWas)
{
    const auto before = Answers();
    EXPECT_EQ(before.size(), KnownBookTypes().size() * m_tools.size());
    for (const QString& answer : before)
        EXPECT_TRUE(answer.contains(QStringLiteral("reader.desktop"))) << answer.toStdString();
    RegisterShellMenus();
    EXPECT_EQ(Answers(), before);
    UnregisterShellMenus();
    EXPECT_EQ(Answers(), before);
}

// Earlier versions also wrote an "Open With" entry beside the service menu, and the desktop took
// it as the opener of every book. Registering or unregistering now removes it, and the MIME cache
// that listed it goes with it.
TEST_F(DefaultOpener, AnOpenWithEntryOfAnEarlierVersionIsRemoved)
{
    const auto before = Answers();
    for (const auto& step : {std::function<void()>(RegisterShellMenus), std::function<void()>(UnregisterShellMenus)}) {
        RegisterShellMenus();
        const QString serviceMenu =
            ShellRegistry().FilesOfKey(EpubVerb()).filter(QStringLiteral("/kio/servicemenus/")).value(0);
        ASSERT_FALSE(serviceMenu.isEmpty());
        const QString legacy = Prefix() + QStringLiteral("/applications/") + QFileInfo(serviceMenu).fileName();
        WriteTextFile(legacy,
                      QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=\"%2\" %f\n"
                                     "MimeType=application/epub+zip;\nNoDisplay=true\n")
                          .arg(ShellMenuCaption, OwnExecutablePath())
                          .toUtf8());
        Refresh(Prefix() + QStringLiteral("/applications"));
        ASSERT_NE(Answers(), before) << "the earlier entry does not take over books here";

        step();
        EXPECT_EQ(Answers(), before);
        EXPECT_FALSE(QFileInfo::exists(legacy));
        EXPECT_FALSE(QFileInfo::exists(Prefix() + QStringLiteral("/applications/mimeinfo.cache")));
        UnregisterShellMenus();
    }
}

}  // namespace

// The installed application entry offers the program for no type of file: with a MimeType it
// would be an opener of books, and the desktop's default one where no reader is installed. Books
// reach the window through the file-manager entries, a drop, or varnok-cli send.
TEST(DesktopEntry, NamesNoTypeOfFile)
{
    const auto groups = ParseDesktopFile(QStringLiteral(VARNOK_DESKTOP_ENTRY));
    ASSERT_EQ(Value(groups, QStringLiteral("Desktop Entry"), QStringLiteral("Type")), QStringLiteral("Application"));
    EXPECT_EQ(Value(groups, QStringLiteral("Desktop Entry"), QStringLiteral("MimeType")), std::nullopt);
}
