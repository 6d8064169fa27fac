/*
 * Reads the watch service's settings file into a WatchSettings. The bytes are read with the
 * system's open and read calls, so a failure is reported with the system's reason, and reading
 * stops once the text passes 1 MiB. The text is then split into lines, and each line must be
 * blank, a "#" comment or a "key = value" pair. Every key except "folder" may appear only once,
 * while each "folder" line adds another folder. After the last line, the rules that span keys are
 * checked; the first problem found ends reading and leaves a single line in error.
 */
#include "watch/WatchSettings.h"

#include "run/Console.h"
#include "run/PassOptions.h"

#include "organize/fs/NativePath.h"
#include "settings/AppData.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Matching ignores letter case through toLower, so "YES" and "Off" are accepted; anything else,
// including "y" or an empty value, gives nullopt, which the caller reports as not yes or no.
std::optional<bool> Switch(const QString& value)
{
    const QString v = value.toLower();
    if (v == QLatin1String("yes") || v == QLatin1String("true") || v == QLatin1String("on") || v == QLatin1String("1"))
        return true;
    if (v == QLatin1String("no") || v == QLatin1String("false") || v == QLatin1String("off") || v == QLatin1String("0"))
        return false;
    return std::nullopt;
}

// "~" and "~/..." name the home folder; anything else must be absolute, since a service has no
// working folder the user chose.
std::optional<QString> PathValue(const QByteArray& value)
{
    // Only "~" alone and "~/" prefixes are expanded; a value such as "~name/x" is neither of these
    // nor absolute, so it is refused.
    if (value == "~") return QDir::homePath();
    // mid(1) keeps the slash after "~", so "~/Books" becomes the home path followed by "/Books".
    // The raw bytes, not the UTF-8 text, go through FromNative, and nothing is cleaned.
    if (value.startsWith("~/")) return QDir::homePath() + FromNative(value.mid(1));
    if (value.startsWith('/')) return FromNative(value);
    return std::nullopt;
}

}  // namespace

QString DefaultWatchSettingsPath()
{
    // The file name is appended to AppDataPath() as it is, with no separator added here.
    return AppDataPath() + QStringLiteral("watch.conf");
}

std::optional<WatchSettings> ReadWatchSettings(const QString& path, QString& error)
{
    // Read with the system's own calls: the file's reason for failing is the system's.
    QByteArray text;
    // O_CLOEXEC keeps the descriptor from being inherited by any process started while it is open.
    const int fd = ::open(Native(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // errno is read right after the failing call, before anything else can change it.
        error = Text(Msg::CliSettingsUnreadable).arg(path, SystemReason(errno));
        return std::nullopt;
    }
    for (;;) {
        char buffer[4096];
        const ssize_t length = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal before it got any data is simply tried again.
        if (length < 0 && errno == EINTR) continue;
        if (length < 0) {
            error = Text(Msg::CliSettingsUnreadable).arg(path, SystemReason(errno));
            ::close(fd);
            return std::nullopt;
        }
        // Zero means end of file; a file with nothing in it reaches here at once and fails later
        // for lack of output.
        if (length == 0) break;
        text.append(buffer, length);
        // The limit is checked after appending. A file of exactly 1048576 bytes is accepted, while
        // one byte more is refused.
        if (text.size() > 1024 * 1024) {
            error = Text(Msg::CliSettingsTooLarge).arg(path);
            ::close(fd);
            return std::nullopt;
        }
    }
    ::close(fd);

    WatchSettings settings;
    QStringList seen;
    // trimmed() also strips a "\r", so CRLF files read the same as LF files. A final newline
    // leaves an empty last element, which is skipped as blank.
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype number = 1; number <= lines.size(); ++number) {
        const QByteArray line = lines.at(number - 1).trimmed();
        // Builds "path:line: message" from the 1-based line number and returns nullopt, which
        // converts to the function's empty result.
        auto fail = [&](const QString& what) {
            error = QStringLiteral("%1:%2: %3").arg(path).arg(number).arg(what);
            return std::nullopt;
        };
        // A "#" counts only at the start of a trimmed line; inside a value it stays, so "output =
        // /a#b" gives "/a#b".
        if (line.isEmpty() || line.startsWith('#')) continue;
        // Only the first "=" splits, so later ones belong to the value. A line such as "= x" gives
        // an empty key, which is then refused as unknown.
        const qsizetype equals = line.indexOf('=');
        if (equals < 0) return fail(Text(Msg::CliSettingsNotKeyValue));
        const QString key = QString::fromUtf8(line.left(equals).trimmed());
        // Paths use the raw bytes; every other key uses the value decoded as UTF-8.
        const QByteArray rawValue = line.mid(equals + 1).trimmed();
        const QString value = QString::fromUtf8(rawValue);
        // Every key except "folder" is recorded, even an unknown one, which then fails on the
        // unknown-key branch. A second "output" line is therefore refused before it could
        // overwrite the first.
        if (key != QLatin1String("folder")) {
            if (seen.contains(key)) return fail(Text(Msg::CliSettingsKeyTwice).arg(key));
            seen << key;
        }
        if (key == QLatin1String("output") || key == QLatin1String("folder")) {
            const std::optional<QString> folder = PathValue(rawValue);
            // A relative path such as "output = Books" ends reading here. For "folder",
            // emplace_back adds an empty entry that the valid path then fills.
            if (!folder) return fail(Text(Msg::CliSettingsPathNotAbsolute).arg(key));
            (key == QLatin1String("output") ? settings.output : settings.folders.emplace_back()) = *folder;
        } else if (key == QLatin1String("rename")) {
            const std::optional<RenameMode> rename = RenameModeNamed(value);
            if (!rename) return fail(UnknownRenameMode(value));
            settings.options.Rename = *rename;
        } else if (key == QLatin1String("on-clash")) {
            const std::optional<ClashNaming> naming = ClashNamingNamed(value);
            if (!naming) return fail(UnknownOnClash(value));
            settings.options.OnClash = *naming;
        } else if (key == QLatin1String("levels")) {
            // A returned value is a level name SetFolderLevels did not accept, and it is reported
            // as such.
            if (const auto unknown = SetFolderLevels(value, settings.options))
                return fail(UnknownFolderLevel(*unknown));
        } else if (key == QLatin1String("move") || key == QLatin1String("no-folders") ||
                   key == QLatin1String("new-only") || key == QLatin1String("notify") ||
                   key == QLatin1String("ascii-names")) {
            // All five switches share one yes/no parse, then the key decides which field receives
            // it.
            const std::optional<bool> on = Switch(value);
            if (!on) return fail(Text(Msg::CliSettingsNotYesOrNo).arg(key, value));
            if (key == QLatin1String("move"))
                settings.options.Move = *on;
            else if (key == QLatin1String("no-folders"))
                settings.options.NoFolders = *on;
            else if (key == QLatin1String("ascii-names"))
                settings.options.AsciiNames = *on;
            else if (key == QLatin1String("new-only"))
                settings.newOnly = *on;
            else
                settings.notify = *on;
        } else {
            return fail(Text(Msg::CliSettingsUnknownKey).arg(key));
        }
    }
    // Errors about the file as a whole have no line, so the message is only "path: message".
    auto failFile = [&](const QString& what) {
        error = QStringLiteral("%1: %2").arg(path, what);
        return std::nullopt;
    };
    // The check looks at whether "levels" appeared at all, not at its value. Because it runs after
    // every line is read, the order of "levels" and "no-folders" in the file does not matter.
    if (seen.contains(QStringLiteral("levels")) && settings.options.NoFolders)
        return failFile(Text(Msg::CliSettingsLevelsWithoutFolders));
    // Both required keys are checked last, so an empty or comment-only file fails here on the
    // missing output folder.
    if (settings.output.isEmpty()) return failFile(Text(Msg::CliSettingsNoOutput));
    if (settings.folders.isEmpty()) return failFile(Text(Msg::CliSettingsNoFolder));
    return settings;
}
