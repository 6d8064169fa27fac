#include "ShellTestSupport.h"

#include "shell/RunElevatedSupport.h"
#include "shell/ShellMenus.h"
#include "shell/ShellRegistry.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace shelltest;

namespace {

// Built on use: the caption is a global of another file, with no fixed order of initialisation.
QString EpubVerb()
{
    return QStringLiteral("SystemFileAssociations\\.epub\\shell\\") + ShellMenuCaption;
}
const QString kFolderVerb = QStringLiteral("Directory\\shell\\varnok");

// The verb of the entry for the book files of an extension (".pdf").
QString BookVerb(const QString& extension)
{
    return QStringLiteral("SystemFileAssociations\\") + extension + QStringLiteral("\\shell\\") + ShellMenuCaption;
}

void UnregisterBookMenus()
{
    for (const QString& extension : BookMenuExtensions()) UnregisterFileTypeMenu(ShellMenuCaption, extension);
}

// Every test registers into its own prefix.
class ShellMenus : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_prefix = m_dir.filePath(QStringLiteral("share"));
        m_env.emplace(kShellPrefixEnvVar, m_prefix);
    }
    QString Prefix() const { return m_prefix; }

    // Entries of other programs that share the folders.
    void AddForeignEntries()
    {
        WriteTextFile(m_prefix + QStringLiteral("/kio/servicemenus/other.desktop"),
                      "[Desktop Entry]\nType=Service\nName=Other\nMimeType=inode/directory;\nActions=x;\n\n"
                      "[Desktop Action x]\nName=X\nExec=other %f\n");
        WriteTextFile(m_prefix + QStringLiteral("/nemo/actions/other.nemo_action"),
                      "[Nemo Action]\nName=Other\nExec=other %F\nSelection=s\nExtensions=dir;\n");
        WriteTextFile(m_prefix + QStringLiteral("/file-manager/actions/other.desktop"),
                      "[Desktop Entry]\nType=Action\nName=Other\nProfiles=p;\n\n[X-Action-Profile p]\nExec=other %f\n");
        WriteTextFile(m_prefix + QStringLiteral("/applications/other.desktop"),
                      "[Desktop Entry]\nType=Application\nName=Other\nExec=other %f\nMimeType=application/epub+zip;\n");
    }

    // The desktop's own cache, rebuilt from whatever entries are present; not one of ours.
    QMap<QString, QByteArray> Entries() const
    {
        QMap<QString, QByteArray> files = Snapshot(m_prefix);
        files.remove(QStringLiteral("applications/mimeinfo.cache"));
        return files;
    }

private:
    QTemporaryDir m_dir;
    QString m_prefix;
    std::optional<ScopedEnv> m_env;
};

TEST(ShellMenuCaption, IsTheFixedHungarianText)
{
    EXPECT_EQ(ShellMenuCaption.size(), 29);
    EXPECT_EQ(ShellMenuCaption,
              QString::fromUtf8("Gy\xC3\xBCjt\xC3\xB6 k\xC3\xB6nyvt\xC3\xA1rba m\xC3\xA1sol\xC3\xA1s ..."));
    EXPECT_TRUE(ShellMenuCaption.endsWith(QStringLiteral(" ...")));
}

TEST_F(ShellMenus, ActionAcceptsExactlyTheTwoSwitches)
{
    const QString cases[] = {
        QString(),
        QStringLiteral("/REGISTER_GLOBAL_FILE_ASSOCIATIONS"),
        QStringLiteral("/Unregister_global_file_associations"),
        QStringLiteral("register_global_file_associations"),
        QStringLiteral("-register_global_file_associations"),
        QStringLiteral("/register_global_file_associations "),
        QStringLiteral(" /register_global_file_associations"),
        QStringLiteral("/register_global_file_associations x"),
    };
    for (const QString& params : cases) EXPECT_EQ(ShellMenuAction(params), 31u) << params.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Prefix()));

    EXPECT_EQ(ShellMenuAction(QLatin1String(kRegisterSwitch)), 0u);
    EXPECT_FALSE(Entries().isEmpty());
    EXPECT_EQ(ShellMenuAction(QLatin1String(kUnregisterSwitch)), 0u);
    EXPECT_TRUE(Entries().isEmpty());
}

TEST_F(ShellMenus, RegistrationWritesTheKeysAndValuesOfBothEntries)
{
    RegisterShellMenus();
    const QString program = OwnExecutablePath();
    ShellRegistry registry;
    ASSERT_EQ(registry.Prefix(), Prefix());

    ASSERT_TRUE(registry.OpenKey(EpubVerb(), false));
    EXPECT_EQ(registry.ReadString(QString()), QString());  // the verb's own name is the menu text
    EXPECT_EQ(registry.ReadString(QStringLiteral("Icon")), program + QStringLiteral(",0"));
    ASSERT_TRUE(registry.OpenKey(QStringLiteral("command"), false));
    EXPECT_EQ(registry.ReadString(QString()), QStringLiteral("\"%1\" \"%2\"").arg(program, QStringLiteral("%1")));

    ASSERT_TRUE(registry.OpenKey(QStringLiteral("\\") + kFolderVerb, false));
    EXPECT_EQ(registry.ReadString(QString()), ShellMenuCaption);
    EXPECT_EQ(registry.ReadString(QStringLiteral("Icon")), program + QStringLiteral(",0"));
    ASSERT_TRUE(registry.OpenKey(QStringLiteral("command"), false));
    EXPECT_EQ(registry.ReadString(QString()), QStringLiteral("\"%1\" \"%2\"").arg(program, QStringLiteral("%1")));
}

struct ExpectedEntry {
    const char* folder;     // below the prefix
    const char* group;      // group holding Exec
    const char* nameGroup;  // group holding the caption and the icon
    const char* mimeGroup;
    const char* mimeKey;
    const char* iconKey;
    const char* fieldCode;
};

// Every entry hands over every file selected at once (%F): one start of the program, which adds
// them to the window that is open.
TEST_F(ShellMenus, EveryFileManagerGetsAnEntryThatStartsTheProgramWithTheClickedPaths)
{
    RegisterShellMenus();
    const QString program = OwnExecutablePath();
    const QString icon = QFileInfo(program).fileName();
    const ExpectedEntry formats[] = {
        {"kio/servicemenus", "Desktop Action varnok", "Desktop Action varnok", "Desktop Entry", "MimeType", "Icon",
         "%F"},
        {"file-manager/actions", "X-Action-Profile varnok", "Desktop Entry", "X-Action-Profile varnok", "MimeTypes",
         "Icon", "%F"},
        {"nemo/actions", "Nemo Action", "Nemo Action", "Nemo Action", "Mimetypes", "Icon-Name", "%F"},
    };
    struct MenuClass {
        QString verb;
        QString mime;
    };
    std::vector<MenuClass> classes{{kFolderVerb, QStringLiteral("inode/directory;")}};
    // One entry for each type of book the MIME database knows, of the type of its extension.
    QStringList declared;
    for (const QString& extension : BookMenuExtensions()) {
        const QString type =
            QMimeDatabase().mimeTypeForFile(QLatin1Char('x') + extension, QMimeDatabase::MatchExtension).name();
        classes.push_back({BookVerb(extension), type + QLatin1Char(';')});
        declared << type;
    }
    declared.sort();
    QStringList known = KnownBookTypes();
    known.sort();
    EXPECT_EQ(declared, known) << "every book type once";
    EXPECT_TRUE(known.contains(QStringLiteral("application/epub+zip")));
    EXPECT_TRUE(known.contains(QStringLiteral("application/pdf")));
    ShellRegistry registry;
    for (const auto& cls : classes) {
        const QStringList files = registry.FilesOfKey(cls.verb);
        for (const ExpectedEntry& format : formats) {
            const QString folder = Prefix() + QLatin1Char('/') + QLatin1String(format.folder) + QLatin1Char('/');
            const auto file = std::find_if(files.begin(), files.end(),
                                           [&](const QString& f) { return f.startsWith(folder); });
            ASSERT_NE(file, files.end()) << format.folder << " for " << cls.verb.toStdString();
            const auto groups = ParseDesktopFile(*file);
            const QString group = QLatin1String(format.group);
            EXPECT_EQ(Value(groups, QLatin1String(format.nameGroup), QStringLiteral("Name")), ShellMenuCaption)
                << format.folder;
            EXPECT_EQ(Value(groups, QLatin1String(format.mimeGroup), QLatin1String(format.mimeKey)), cls.mime)
                << format.folder;
            EXPECT_EQ(Value(groups, QLatin1String(format.nameGroup), QLatin1String(format.iconKey)), icon)
                << format.folder;
            const std::optional<QString> exec = Value(groups, group, QStringLiteral("Exec"));
            ASSERT_TRUE(exec) << format.folder;
            QString error;
            EXPECT_EQ(ParseExec(*exec, &error), (QStringList{program, QLatin1String(format.fieldCode)}))
                << format.folder << ": " << exec->toStdString();
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        }
        EXPECT_EQ(files.size(), 3) << cls.verb.toStdString();
        // Older Nemo releases pass a path with blanks as one argument only when told to quote it.
        const auto nemo = ParseDesktopFile(files.filter(QStringLiteral("/nemo/actions/")).value(0));
        EXPECT_EQ(Value(nemo, QStringLiteral("Nemo Action"), QStringLiteral("Quote")), QStringLiteral("double"));
        // Several files selected still offer the entry.
        EXPECT_EQ(Value(nemo, QStringLiteral("Nemo Action"), QStringLiteral("Selection")), QStringLiteral("notnone"));
        const auto actions = ParseDesktopFile(files.filter(QStringLiteral("/file-manager/actions/")).value(0));
        EXPECT_EQ(Value(actions, QStringLiteral("X-Action-Profile varnok"), QStringLiteral("SelectionCount")),
                  QStringLiteral(">0"));
    }
    // Menu entries only: an application entry would offer itself as an opener of books.
    EXPECT_FALSE(QFileInfo::exists(Prefix() + QStringLiteral("/applications")));
}

// desktop-file-validate knows desktop entries of the types Application, Link and Directory. The
// application entry must pass as it is. KDE service menus (Type=Service) and FileManager-Actions
// entries (Type=Action, with Profiles and X-Action-Profile groups) are other formats on the same
// syntax: the validator still checks their syntax, keys, escapes and Exec lines, and only the
// complaints about the foreign type are accepted. Nemo actions are no desktop entries at all (no
// [Desktop Entry] group, .nemo_action name); their Exec line, and every other one, is checked by
// putting it in a minimal application entry.
TEST_F(ShellMenus, WrittenFilesPassDesktopFileValidate)
{
    if (!HaveDesktopFileValidate()) GTEST_SKIP() << "desktop-file-validate is not installed";
    RegisterShellMenus();
    const struct {
        const char* folder;
        QStringList acceptedErrors;
    } formats[] = {
        {"kio/servicemenus",
         {QStringLiteral("but the type is \"Service\" while this key is only valid for type \"Application\"")}},
        {"file-manager/actions",
         {QStringLiteral("value \"Action\" for key \"Type\" in group \"Desktop Entry\" is not a registered type value"),
          QStringLiteral(
              "file contains key \"Profiles\" in group \"Desktop Entry\", but keys extending the format should start with \"X-\"")}},
        {"nemo/actions", {}},
    };
    int checked = 0;
    const auto all = Entries();
    for (auto it = all.begin(); it != all.end(); ++it) {
        const QString path = Prefix() + QLatin1Char('/') + it.key();
        const auto format = std::find_if(std::begin(formats), std::end(formats),
                                         [&](const auto& f) { return it.key().startsWith(QLatin1String(f.folder)); });
        ASSERT_NE(format, std::end(formats)) << it.key().toStdString();
        if (QLatin1String(format->folder) != QLatin1String("nemo/actions")) {
            for (const QString& error : ValidatorErrors(path)) {
                const bool accepted = std::any_of(format->acceptedErrors.begin(), format->acceptedErrors.end(),
                                                  [&](const QString& a) { return error.contains(a); });
                EXPECT_TRUE(accepted) << error.toStdString();
            }
        }
        for (const DesktopGroup& group : ParseDesktopFile(path)) {
            if (!group.entries.contains(QStringLiteral("Exec"))) continue;
            EXPECT_EQ(ExecValidatorErrors(group.entries.value(QStringLiteral("Exec")), QDir::tempPath()), QStringList())
                << it.key().toStdString();
            ++checked;
        }
    }
    EXPECT_EQ(checked, 3 * (BookMenuExtensions().size() + 1));  // three Exec lines for each book type and folders
}

TEST_F(ShellMenus, RegisteringTwiceEqualsRegisteringOnce)
{
    AddForeignEntries();
    RegisterShellMenus();
    const auto once = Snapshot(Prefix());
    RegisterShellMenus();
    EXPECT_EQ(Snapshot(Prefix()), once);
}

TEST_F(ShellMenus, UnregisteringRemovesExactlyWhatRegisteringWrote)
{
    AddForeignEntries();
    const auto before = Entries();
    RegisterShellMenus();
    ASSERT_GT(Entries().size(), before.size());
    UnregisterShellMenus();
    EXPECT_EQ(Entries(), before);

    // Other verbs under the same shell keys stay as well.
    ShellRegistry registry;
    ASSERT_TRUE(registry.OpenKey(QStringLiteral("Directory\\shell\\otherverb"), true));
    ASSERT_TRUE(registry.OpenKey(QStringLiteral("command"), true));
    registry.WriteString(QString(), QStringLiteral("\"/opt/other/other\" \"%1\""));
    const auto withOtherVerb = Entries();
    RegisterShellMenus();
    UnregisterShellMenus();
    EXPECT_EQ(Entries(), withOtherVerb);
    EXPECT_TRUE(registry.KeyExists(QStringLiteral("Directory\\shell\\otherverb\\command")));
}

TEST_F(ShellMenus, UnregisteringWhenNothingIsRegisteredSucceedsAndTouchesNothing)
{
    EXPECT_EQ(ShellMenuAction(QLatin1String(kUnregisterSwitch)), 0u);
    EXPECT_TRUE(Entries().isEmpty());
    AddForeignEntries();
    const auto before = Entries();
    EXPECT_EQ(ShellMenuAction(QLatin1String(kUnregisterSwitch)), 0u);
    EXPECT_EQ(Entries(), before);
}

TEST_F(ShellMenus, UnregisteringOneEntryLeavesTheOther)
{
    RegisterShellMenus();
    UnregisterFolderMenu();
    ShellRegistry registry;
    EXPECT_FALSE(registry.KeyExists(kFolderVerb));
    EXPECT_TRUE(registry.FilesOfKey(kFolderVerb).isEmpty());
    EXPECT_EQ(registry.FilesOfKey(EpubVerb()).size(), 3);
    UnregisterFileTypeMenu(ShellMenuCaption, QStringLiteral(".epub"));
    EXPECT_TRUE(registry.FilesOfKey(EpubVerb()).isEmpty());
    EXPECT_EQ(registry.FilesOfKey(BookVerb(QStringLiteral(".pdf"))).size(), 3) << "the other types keep theirs";
    UnregisterBookMenus();
    EXPECT_TRUE(Entries().isEmpty());
}

TEST_F(ShellMenus, RegistryErrorsReachTheCallerOfTheAction)
{
    // The prefix is a regular file: no entry can be written.
    WriteTextFile(Prefix(), "in the way\n");
    try {
        ShellMenuAction(QLatin1String(kRegisterSwitch));
        ADD_FAILURE() << "no error";
    } catch (const RegistryError& error) {
        EXPECT_TRUE(QString::fromStdString(error.what()).startsWith(QStringLiteral("Failed to create key ")))
            << error.what();
    }
    // Removing from an unusable prefix finds nothing to remove.
    EXPECT_EQ(ShellMenuAction(QLatin1String(kUnregisterSwitch)), 0u);
}

TEST_F(ShellMenus, EntriesWrittenUnderARestrictiveUmaskAreReadableByEveryone)
{
    const mode_t old = umask(077);
    RegisterShellMenus();
    umask(old);
    QDirIterator it(Prefix(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    int seen = 0;
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        ++seen;
        EXPECT_TRUE(info.permission(QFile::ReadOther)) << info.filePath().toStdString();
        if (info.isDir()) {
            EXPECT_TRUE(info.permission(QFile::ExeOther)) << info.filePath().toStdString();
        }
    }
    EXPECT_GE(seen, 7);  // at least the seven entries of both classes
}

// Registration adds menu entries and nothing else. Every layout a prefix may have is left exactly
// as found by registering and unregistering, in either order of the two entries: no file of ours,
// and no folder that registration made.
TEST_F(ShellMenus, UnregisteringLeavesThePrefixAsItWasFound)
{
    const struct {
        const char* name;
        std::function<void(const QString&)> prepare;
    } layouts[] = {
        {"no prefix yet", [](const QString&) {}},
        {"empty prefix", [](const QString& p) { QDir().mkpath(p); }},
        {"empty folders of the file managers",
         [](const QString& p) {
             QDir().mkpath(p + QStringLiteral("/nemo/actions"));
             QDir().mkpath(p + QStringLiteral("/kio"));
         }},
        {"entries of other programs", [this](const QString&) { AddForeignEntries(); }},
    };
    const struct {
        const char* name;
        std::function<void()> unregister;
    } orders[] = {
        {"both", [] { UnregisterShellMenus(); }},
        {"folder entry first",
         [] {
             UnregisterFolderMenu();
             UnregisterBookMenus();
         }},
    };
    for (const auto& layout : layouts) {
        for (const auto& order : orders) {
            QDir(Prefix()).removeRecursively();
            layout.prepare(Prefix());
            const bool existed = QFileInfo::exists(Prefix());
            const QStringList folders = Folders(Prefix());
            const auto files = Snapshot(Prefix());
            RegisterShellMenus();
            RegisterShellMenus();
            ASSERT_GT(Snapshot(Prefix()).size(), files.size()) << layout.name;
            order.unregister();
            EXPECT_EQ(QFileInfo::exists(Prefix()), existed) << layout.name << ", " << order.name;
            EXPECT_EQ(Folders(Prefix()), folders) << layout.name << ", " << order.name;
            EXPECT_EQ(Snapshot(Prefix()), files) << layout.name << ", " << order.name;
        }
    }
}

}  // namespace

// Who writes the entries: this process when the prefix (or the parent folder it would be made in)
// belongs to the effective user, an elevated copy otherwise.
TEST(ShellPrefixOwner, DecidesByTheOwnerOfThePrefixOrItsNearestParent)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString own = dir.filePath(QStringLiteral("own"));
    ASSERT_TRUE(QDir().mkpath(own));
    const QString file = dir.filePath(QStringLiteral("file"));
    WriteTextFile(file, "not a folder");
    const QString foreign = dir.filePath(QStringLiteral("foreign"));
    ASSERT_TRUE(QDir().mkpath(foreign));
    const bool canGiveAway = RunningAsRoot() && ::chown(QFile::encodeName(foreign).constData(), 65534, 65534) == 0;

    struct Case {
        QString prefix;
        bool owned;
        bool needsForeign;
    };
    const Case cases[] = {
        {own, true, false},     {own + QStringLiteral("/not/yet/there"), true, false},
        {file, false, false},   {file + QStringLiteral("/below"), false, false},
        {foreign, false, true}, {foreign + QStringLiteral("/not/yet/there"), false, true},
    };
    for (const Case& c : cases) {
        if (c.needsForeign && !canGiveAway) continue;
        ScopedEnv env(kShellPrefixEnvVar, c.prefix);
        EXPECT_EQ(ShellPrefixIsOwnedByUser(), c.owned) << c.prefix.toStdString();
    }
}

TEST_F(ShellMenus, AnOwnPrefixIsWrittenInThisProcessWithoutRaisingRights)
{
    // The action is called directly: the slot of the elevated copy plays no part.
    const ElevatedTaskProc saved = OnElevateProc;
    OnElevateProc = nullptr;
    int waits = 0;
    const auto wait = [&] { ++waits; };
    EXPECT_EQ(RunShellMenuAction(QString::fromLatin1(kRegisterSwitch), wait), 0u);
    EXPECT_FALSE(Snapshot(Prefix()).isEmpty());
    EXPECT_EQ(RunShellMenuAction(QString::fromLatin1(kUnregisterSwitch), wait), 0u);
    EXPECT_EQ(RunShellMenuAction(QStringLiteral("/REGISTER_GLOBAL_FILE_ASSOCIATIONS"), wait), 31u);
    EXPECT_EQ(waits, 0) << "no second copy was waited for";
    OnElevateProc = saved;
}
