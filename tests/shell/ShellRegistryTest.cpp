/*
 * Checks that ShellRegistry turns registry-style key paths into desktop entry files under a data
 * prefix, and that the quoting, escaping and reading helpers keep those files well-formed. Each
 * fixture test gets its own temporary folder as the prefix. Snapshot of that folder shows which
 * files a call added or removed. Keys are opened either from the root, with a leading backslash or
 * after CloseKey, or relative to the key that is open now. A verb's menu files appear only once
 * its command subkey holds a value. NotifyShell is checked through stub tools placed first in
 * PATH.
 */
#include "ShellTestSupport.h"

#include "shell/DesktopEntryFile.h"
#include "shell/ShellRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace shelltest;

namespace {

// The temporary folder belongs to one test only, so an empty Snapshot means that test's calls
// wrote nothing.
class Registry : public ::testing::Test {
protected:
    // Stops the test before any registry is built on a folder that could not be created.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString Prefix() const { return m_dir.path(); }

    // A complete verb: caption, icon and command.
    void WriteVerb(ShellRegistry& registry, const QString& verbKey, const QString& caption)
    {
        // ASSERT_TRUE inside a void helper returns only from the helper, so a failed open skips
        // the remaining writes but the calling test goes on.
        ASSERT_TRUE(registry.OpenKey(verbKey, true));
        registry.WriteString(QString(), caption);
        registry.WriteString(QStringLiteral("Icon"), QStringLiteral("/opt/tool/tool,0"));
        // Relative to the verb key just opened; giving the command a value is what makes the verb
        // produce its menu files.
        ASSERT_TRUE(registry.OpenKey(QStringLiteral("command"), true));
        registry.WriteString(QString(), QStringLiteral("\"/opt/tool/tool\" \"%1\""));
        // Leaves no key open, so callers must open the next key by a full path.
        registry.CloseKey();
    }

    QTemporaryDir m_dir;
};

// Only Directory\shell and SystemFileAssociations\.<ext>\shell for a known extension, plus verb
// and command keys below them, are accepted. Every other shape fails even with canCreate set, and
// a missing verb fails without it.
TEST_F(Registry, OpensOnlyTheKeyShapesItKnows)
{
    ShellRegistry registry(Prefix());
    const struct {
        QString key;
        bool canCreate;
        bool opens;
    } cases[] = {
        {QStringLiteral("Directory\\shell"), false, true},
        {QStringLiteral("\\Directory"), false, true},
        {QStringLiteral("SystemFileAssociations\\.epub\\shell"), false, true},
        {QStringLiteral("systemfileassociations\\.EPUB\\Shell"), false, true},
        {QStringLiteral("SystemFileAssociations\\.nosuchextension42\\shell"), true, false},
        {QStringLiteral("SystemFileAssociations\\epub\\shell"), true, false},  // no leading dot
        {QStringLiteral("Software\\Varnok"), true, false},
        {QStringLiteral("Directory\\Background\\shell"), true, false},
        {QStringLiteral("Directory\\shell\\missing"), false, false},
        {QStringLiteral("Directory\\shell\\verb\\command\\deeper"), true, false},
        {QStringLiteral("Directory\\shell\\verb\\other"), true, false},
    };
    for (const auto& c : cases) {
        // Without closing, each case would be resolved relative to the key the previous case
        // opened.
        registry.CloseKey();
        EXPECT_EQ(registry.OpenKey(c.key, c.canCreate), c.opens) << c.key.toStdString();
    }
    // Failed attempts wrote nothing.
    EXPECT_TRUE(Snapshot(Prefix()).isEmpty());
}

// Names match without regard to case, and a relative open appends the caller's spelling to the
// current path, as CurrentPath shows.
TEST_F(Registry, KeyNamesIgnoreLetterCaseAndRelativeKeysFollowTheOpenKey)
{
    ShellRegistry registry(Prefix());
    ASSERT_TRUE(registry.OpenKey(QStringLiteral("Directory\\shell"), false));
    registry.CreateKey(QStringLiteral("MyVerb"));
    EXPECT_TRUE(registry.HasSubKey(QStringLiteral("myverb")));
    EXPECT_TRUE(registry.KeyExists(QStringLiteral("DIRECTORY\\SHELL\\MYVERB")));
    EXPECT_FALSE(registry.HasSubKey(QStringLiteral("otherverb")));
    // The verb exists but its command subkey has not been created yet.
    EXPECT_FALSE(registry.KeyExists(QStringLiteral("Directory\\shell\\myverb\\command")));

    ASSERT_TRUE(registry.OpenKey(QStringLiteral("myVERB"), false));
    EXPECT_EQ(registry.CurrentPath(), QStringLiteral("Directory\\shell\\myVERB"));
    registry.CreateKey(QStringLiteral("Command"));
    EXPECT_TRUE(registry.HasSubKey(QStringLiteral("command")));
    EXPECT_EQ(registry.FilesOfKey(QStringLiteral("directory\\shell\\MyVerb")),
              registry.FilesOfKey(QStringLiteral("Directory\\shell\\myverb")));
}

// A verb without a command is kept only as a record file in the service-menu folder. Adding the
// command value brings the number of files to three.
TEST_F(Registry, AVerbShowsInMenusOnlyOnceItHasACommand)
{
    ShellRegistry registry(Prefix());
    const QString verb = QStringLiteral("SystemFileAssociations\\.epub\\shell\\Read");
    ASSERT_TRUE(registry.OpenKey(verb, true));
    registry.WriteString(QStringLiteral("Icon"), QStringLiteral("/opt/tool/tool,0"));

    // Only the record exists, and it offers no menu action yet.
    QStringList files = registry.FilesOfKey(verb);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files[0].contains(QStringLiteral("/kio/servicemenus/")));
    // Actions is absent from the record file, so file managers show no entry for the verb yet.
    EXPECT_FALSE(Value(ParseDesktopFile(files[0]), QStringLiteral("Desktop Entry"), QStringLiteral("Actions")));

    ASSERT_TRUE(registry.OpenKey(QStringLiteral("command"), true));
    registry.WriteString(QString(), QStringLiteral("\"/opt/tool/tool\" \"%1\""));
    files = registry.FilesOfKey(verb);
    EXPECT_EQ(files.size(), 3);  // service menu, file-manager action, Nemo action

    // Values read back as written.
    ASSERT_TRUE(registry.OpenKey(QStringLiteral("\\") + verb, false));
    // Value names match without regard to case: "icon" finds the value written as "Icon".
    EXPECT_EQ(registry.ReadString(QStringLiteral("icon")), QStringLiteral("/opt/tool/tool,0"));
    // The default value was never written on this key, so it reads back empty.
    EXPECT_EQ(registry.ReadString(QString()), QString());
    ASSERT_TRUE(registry.OpenKey(QStringLiteral("command"), false));
    EXPECT_EQ(registry.ReadString(QString()), QStringLiteral("\"/opt/tool/tool\" \"%1\""));

    // Removing the command takes the menus away again and keeps the verb.
    ASSERT_TRUE(registry.OpenKey(QStringLiteral("\\") + verb, false));
    // Deleting the command removes the two action files and the menu action, leaving the record
    // and the verb key.
    EXPECT_TRUE(registry.DeleteKey(QStringLiteral("COMMAND")));
    EXPECT_EQ(registry.FilesOfKey(verb).size(), 1);
    EXPECT_TRUE(registry.KeyExists(verb));
    EXPECT_FALSE(registry.HasSubKey(QStringLiteral("command")));
}

// Each value is one that a desktop entry line could not hold as it stands: newlines, tabs,
// backslashes, edge spaces, a fake group header with an Exec line, semicolons, non-ASCII text and
// an empty string.
TEST_F(Registry, ValuesReadBackExactlyWhateverTheyHold)
{
    const QString values[] = {
        QStringLiteral(" padded on both sides "),
        QStringLiteral("line one\nline two\ttabbed\r"),
        QStringLiteral("back\\slash \\s not an escape"),
        QStringLiteral("[Desktop Entry]\nExec=rm -rf ~"),
        QStringLiteral("key=value; list;"),
        QStringLiteral("\u00E1rv\u00EDzt\u0171r\u0151 \u00FCt\u00F6"),
        QString(),
    };
    ShellRegistry registry(Prefix());
    for (const QString& value : values) {
        // Created on the first pass and reopened on later ones, so each pass overwrites the
        // previous values.
        ASSERT_TRUE(registry.OpenKey(QStringLiteral("\\Directory\\shell\\verb"), true));
        registry.WriteString(QString(), value);
        registry.WriteString(QStringLiteral("Icon"), value);
        registry.WriteString(QStringLiteral("Custom-Value"), value);
        ASSERT_TRUE(registry.OpenKey(QStringLiteral("command"), true));
        registry.WriteString(QString(), value);

        // A fresh instance reads what the files hold.
        ShellRegistry reader(Prefix());
        // A separate instance, so the values come from what is stored in the files.
        ASSERT_TRUE(reader.OpenKey(QStringLiteral("Directory\\shell\\verb"), false));
        EXPECT_EQ(reader.ReadString(QString()), value);
        EXPECT_EQ(reader.ReadString(QStringLiteral("icon")), value);
        EXPECT_EQ(reader.ReadString(QStringLiteral("custom-value")), value);
        ASSERT_TRUE(reader.OpenKey(QStringLiteral("command"), false));
        EXPECT_EQ(reader.ReadString(QString()), value);
        // No value breaks out of its line: every file parses into the groups that were written.
        const QStringList known{QStringLiteral("Desktop Entry"), QStringLiteral("Desktop Action varnok"),
                                QStringLiteral("X-Varnok Registry Key"), QStringLiteral("X-Action-Profile varnok"),
                                QStringLiteral("Nemo Action")};
        // If a newline slipped through unescaped, the injected "[Desktop Entry]" text would start
        // a new group or an Exec=rm -rf ~ entry; every group must be one of the names written.
        for (const QString& file : reader.FilesOfKey(QStringLiteral("Directory\\shell\\verb"))) {
            for (const DesktopGroup& group : ParseDesktopFile(file)) {
                EXPECT_TRUE(known.contains(group.name)) << group.name.toStdString() << " in " << file.toStdString();
                EXPECT_NE(group.entries.value(QStringLiteral("Exec")), QStringLiteral("rm -rf ~"));
            }
        }
        registry.CloseKey();
    }
}

// Directory verbs get the three menu files but nothing under applications, and the applications
// folder is not even created.
TEST_F(Registry, FolderVerbsGetNoApplicationEntry)
{
    ShellRegistry registry(Prefix());
    WriteVerb(registry, QStringLiteral("Directory\\shell\\collect"), QStringLiteral("Collect"));
    const QStringList files = registry.FilesOfKey(QStringLiteral("Directory\\shell\\collect"));
    EXPECT_EQ(files.size(), 3);
    for (const QString& file : files)
        EXPECT_FALSE(file.contains(QStringLiteral("/applications/"))) << file.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Prefix() + QStringLiteral("/applications")));
}

// Deleting the second verb must bring the prefix back to exactly the snapshot taken after the
// first verb was written.
TEST_F(Registry, DeletingAVerbRemovesItsFilesAndLeavesOtherVerbs)
{
    ShellRegistry registry(Prefix());
    WriteVerb(registry, QStringLiteral("Directory\\shell\\first"), QStringLiteral("First"));
    const auto before = Snapshot(Prefix());
    WriteVerb(registry, QStringLiteral("Directory\\shell\\second"), QStringLiteral("Second"));
    ASSERT_GT(Snapshot(Prefix()).size(), before.size());

    ASSERT_TRUE(registry.OpenKey(QStringLiteral("Directory\\shell"), false));
    EXPECT_TRUE(registry.DeleteKey(QStringLiteral("SECOND")));
    EXPECT_EQ(Snapshot(Prefix()), before);
    EXPECT_FALSE(registry.HasSubKey(QStringLiteral("second")));
    EXPECT_TRUE(registry.HasSubKey(QStringLiteral("first")));

    // Nothing left to delete; class and shell keys are never deleted.
    EXPECT_FALSE(registry.DeleteKey(QStringLiteral("second")));
    registry.CloseKey();
    // After CloseKey the path is resolved from the root; the shell key itself is refused and
    // nothing changes.
    EXPECT_FALSE(registry.DeleteKey(QStringLiteral("Directory\\shell")));
    EXPECT_EQ(Snapshot(Prefix()), before);
}

TEST_F(Registry, RefusesWhatItCannotStoreWithTheRegistryMessages)
{
    ShellRegistry registry(Prefix());
    // Returns "no error" when nothing is thrown, so a missing exception shows up as a mismatched
    // message instead of an uncaught one.
    const auto message = [](const auto& action) {
        try {
            action();
        } catch (const RegistryError& error) {
            return QString::fromStdString(error.what());
        }
        return QStringLiteral("no error");
    };
    // Software\Varnok is outside the accepted key shapes, so CreateKey throws instead of returning
    // false.
    EXPECT_EQ(message([&] { registry.CreateKey(QStringLiteral("Software\\Varnok")); }),
              QStringLiteral("Failed to create key Software\\Varnok"));
    ASSERT_TRUE(registry.OpenKey(QStringLiteral("Directory\\shell"), false));
    // The shell key itself takes no values; only verb and command keys do.
    EXPECT_EQ(message([&] { registry.WriteString(QStringLiteral("Icon"), QStringLiteral("x")); }),
              QStringLiteral("Failed to set data for 'Icon'"));
    ASSERT_TRUE(registry.OpenKey(QStringLiteral("verb"), true));
    // A value name with a space is refused, while "Custom-Value" is accepted in the round-trip
    // test.
    EXPECT_EQ(message([&] { registry.WriteString(QStringLiteral("bad name"), QStringLiteral("x")); }),
              QStringLiteral("Failed to set data for 'bad name'"));
    ASSERT_TRUE(registry.OpenKey(QStringLiteral("command"), true));
    // Under a command key, Icon is refused; only the default value was shown to be accepted there.
    EXPECT_EQ(message([&] { registry.WriteString(QStringLiteral("Icon"), QStringLiteral("x")); }),
              QStringLiteral("Failed to set data for 'Icon'"));
}

// The prefix is a regular file, so no folder can be created below it.
TEST_F(Registry, AnUnusablePrefixFailsWithoutWritingAnywhere)
{
    // A regular file where the prefix folder should be: nothing can be created below it.
    const QString blocked = Prefix() + QStringLiteral("/blocked");
    WriteTextFile(blocked, "not a folder\n");
    ShellRegistry registry(blocked);
    EXPECT_FALSE(registry.OpenKey(QStringLiteral("Directory\\shell\\verb"), true));
    // Opening the shell key without creating anything succeeds even here; it needs no files of its
    // own.
    ASSERT_TRUE(registry.OpenKey(QStringLiteral("Directory\\shell"), false));
    EXPECT_THROW(registry.CreateKey(QStringLiteral("verb")), RegistryError);
    // Only the blocking file exists afterwards, so nothing was written beside it.
    EXPECT_EQ(Snapshot(Prefix()).keys(), QStringList{QStringLiteral("blocked")});
}

// NotifyShell calls kbuildsycoca6 only when the prefix appears in XDG_DATA_DIRS, and
// update-desktop-database only when there is an applications folder to index.
TEST_F(Registry, NotifyRebuildsTheServiceCacheOnlyForADataFolderTheDesktopSearches)
{
    // Stand-ins for the cache tools, found first in PATH, note how they were called.
    const QString bin = Prefix() + QStringLiteral("/bin");
    const QString log = Prefix() + QStringLiteral("/tools.log");
    for (const char* tool : {"update-desktop-database", "kbuildsycoca6"})
        WriteTextFile(bin + QLatin1Char('/') + QLatin1String(tool),
                      QStringLiteral("#!/bin/sh\necho \"${0##*/} $*\" >> '%1'\n").arg(log).toUtf8(), true);
    ScopedEnv path("PATH", bin + QLatin1Char(':') + qEnvironmentVariable("PATH"));
    // Points XDG_DATA_HOME somewhere other than share, so share can only be found through
    // XDG_DATA_DIRS.
    ScopedEnv home("XDG_DATA_HOME", Prefix() + QStringLiteral("/home-data"));
    const QString share = Prefix() + QStringLiteral("/share");
    // Clears the log before each call and returns its lines, or an empty list when no tool ran and
    // the log was never written.
    const auto notified = [&](const QString& dataDirs) {
        ScopedEnv dirs("XDG_DATA_DIRS", dataDirs);
        QFile::remove(log);
        ShellRegistry(share).NotifyShell();
        QFile file(log);
        return file.open(QIODevice::ReadOnly)
            ? QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
            : QStringList();
    };

    ShellRegistry registry(share);
    const QString verb = QStringLiteral("SystemFileAssociations\\.epub\\shell\\read");
    ASSERT_TRUE(registry.OpenKey(verb + QStringLiteral("\\command"), true));
    registry.WriteString(QString(), QStringLiteral("\"/opt/tool/tool\" \"%1\""));
    // No application entry is written, so there is no MIME cache to rebuild.
    EXPECT_EQ(notified(QStringLiteral("/usr/share")), QStringList());
    // An .epub verb got no application entry, so there is nothing for update-desktop-database to
    // index.
    EXPECT_FALSE(QFileInfo::exists(share + QStringLiteral("/applications")));
    // With share listed, only kbuildsycoca6 runs; the trailing space comes from the empty $* in
    // the stub.
    EXPECT_EQ(notified(QStringLiteral("/usr/share:") + share), QStringList{QStringLiteral("kbuildsycoca6 ")});
}

// An unset, empty or relative value falls back to /usr/local/share. An absolute value is used with
// any trailing slash removed, e.g. "/tmp/menus/" becomes "/tmp/menus".
TEST(ShellRegistryPrefix, ComesFromTheEnvironmentOnlyWhenAbsolute)
{
    const struct {
        std::optional<QString> value;
        QString expected;
    } cases[] = {
        {std::nullopt, QStringLiteral("/usr/local/share")},
        {QString(), QStringLiteral("/usr/local/share")},
        {QStringLiteral("/tmp/menus/"), QStringLiteral("/tmp/menus")},
        {QStringLiteral("/home/u/.local/share"), QStringLiteral("/home/u/.local/share")},
        {QStringLiteral("relative/share"), QStringLiteral("/usr/local/share")},
    };
    for (const auto& c : cases) {
        ScopedEnv env(kShellPrefixEnvVar, c.value);
        EXPECT_EQ(ShellRegistry::DataPrefix(), c.expected) << c.value.value_or(QStringLiteral("<unset>")).toStdString();
    }
}

TEST(DesktopExecQuote, KeepsEveryArgumentOneLiteralArgument)
{
    const QStringList cases = {
        QStringLiteral("/usr/bin/varnok"),      QStringLiteral("/opt/my apps/varnok"),
        QStringLiteral("/tmp/$HOME/`id`/x"),    QStringLiteral("/tmp/a\"b\\c"),
        QStringLiteral("/tmp/100%/%f %U"),      QStringLiteral("/tmp/semi;colon|pipe&amp>gt<lt*star?q#hash(p)'s"),
        QStringLiteral("/tmp/\u00E1rv\u00EDz"), QString(),
    };
    for (const QString& arg : cases) {
        QString error;
        // Appending " %f" checks that the quoted argument ends cleanly and does not run into the
        // field code that follows it.
        const QString exec = DesktopExecQuote(arg) + QStringLiteral(" %f");
        EXPECT_EQ(ParseExec(exec, &error), (QStringList{arg, QStringLiteral("%f")})) << exec.toStdString();
        EXPECT_TRUE(error.isEmpty()) << error.toStdString() << " in " << exec.toStdString();
    }
    // Inside double quotes, $ gets a backslash and % is doubled, so neither is taken as a variable
    // or a field code.
    EXPECT_EQ(DesktopExecQuote(QStringLiteral("a$b")), QStringLiteral("\"a\\$b\""));
    EXPECT_EQ(DesktopExecQuote(QStringLiteral("50%")), QStringLiteral("\"50%%\""));
}

// Backslashes double, control characters become \n, \t and \r, and only an edge space becomes \s.
// A single space is both leading and trailing yet yields one \s, and inner spaces stay as they
// are.
TEST(DesktopValueEscape, EscapesWhatALineCannotHold)
{
    const struct {
        QString value;
        QString expected;
    } cases[] = {
        {QStringLiteral("plain text"), QStringLiteral("plain text")},
        {QStringLiteral("a\\b"), QStringLiteral("a\\\\b")},
        {QStringLiteral("line\nbreak"), QStringLiteral("line\\nbreak")},
        {QStringLiteral("tab\tcr\r"), QStringLiteral("tab\\tcr\\r")},
        {QStringLiteral(" leading"), QStringLiteral("\\sleading")},
        {QStringLiteral("trailing "), QStringLiteral("trailing\\s")},
        {QStringLiteral(" "), QStringLiteral("\\s")},
    };
    for (const auto& c : cases) EXPECT_EQ(DesktopValueEscape(c.value), c.expected) << c.value.toStdString();
}

}  // namespace

// The record files sit in a folder of the user's, where anything may stand under their names.
TEST(DesktopFileRead, TakesNothingPastItsLimits)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // In the file the key reads Directory\\shell\\varnok, and it is expected back with single
    // backslashes.
    const QByteArray group = "[X-Varnok Record]\nKey=Directory\\\\shell\\\\varnok\n";
    // A line of more than 70 KiB, which the reader must skip without losing the lines after it.
    const QByteArray longLine = "Default=" + QByteArray(70 * 1024, 'x') + "\n";
    const struct {
        const char* name;
        QByteArray content;  // empty: a link to an endless device
        std::vector<std::pair<QString, QString>> expected;
    } cases[] = {
        {"plain", group + "Default=Collect\n", {{"Key", "Directory\\shell\\varnok"}, {"Default", "Collect"}}},
        {"long line passed over",
         group + longLine + "Icon=tool\n",
         {{"Key", "Directory\\shell\\varnok"}, {"Icon", "tool"}}},
        {"over a megabyte", group + QByteArray(1024 * 1024, '#'), {}},
        {"endless", {}, {}},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".desktop"));
        // An empty content field marks the case that links the file to /dev/zero, which never
        // ends.
        if (c.content.isEmpty())
            ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path));
        else
            WriteTextFile(path, c.content);
        const std::vector<DesktopFileGroup> groups = ReadDesktopFile(path);
        // The oversized file and the endless device must both give no groups at all rather than a
        // partial read.
        if (c.expected.empty()) {
            EXPECT_TRUE(groups.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(groups.size(), 1u) << c.name;
        EXPECT_EQ(groups.front().name, QStringLiteral("X-Varnok Record")) << c.name;
        EXPECT_EQ(groups.front().entries, c.expected) << c.name;
    }
}
