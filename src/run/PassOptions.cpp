/*
 * Declares the options that shape a filing pass and reads their values into OrganizeOptions,
 * returning a message for the first value that cannot be used. The three flags are always
 * overwritten. Rename, on-clash and levels change options only when they are given, so values set
 * earlier are kept otherwise.
 */
#include "run/PassOptions.h"

#include "run/Console.h"

QList<QCommandLineOption> PassOptionList()
{
    // Help texts come from Text, so the language must be chosen before this list is built.
    return {
        QCommandLineOption(QStringList{QStringLiteral("o"), QStringLiteral("output")}, Text(Msg::CliOutputOption),
                           Text(Msg::CliDirValue)),
        QCommandLineOption(QStringLiteral("move"), Text(Msg::CliMoveOption)),
        QCommandLineOption(QStringLiteral("rename"), Text(Msg::CliRenameOption), Text(Msg::CliModeValue)),
        QCommandLineOption(QStringLiteral("levels"), Text(Msg::CliLevelsOption), Text(Msg::CliListValue)),
        QCommandLineOption(QStringLiteral("no-folders"), Text(Msg::CliNoFoldersOption)),
        QCommandLineOption(QStringLiteral("ascii-names"), Text(Msg::CliAsciiNamesOption)),
        QCommandLineOption(QStringLiteral("on-clash"), Text(Msg::CliOnClashOption), Text(Msg::CliHowValue)),
    };
}

QString UnknownRenameMode(const QString& mode)
{
    return Text(Msg::CliUnknownRenameMode).arg(mode);
}

QString UnknownOnClash(const QString& how)
{
    return Text(Msg::CliUnknownOnClash).arg(how);
}

QString UnknownFolderLevel(const QString& level)
{
    return Text(Msg::CliUnknownFolderLevel).arg(level);
}

QString LevelsWithoutFolders()
{
    return Text(Msg::CliLevelsWithoutFolders);
}

QString ReadPassOptions(const QCommandLineParser& parser, OrganizeOptions& options)
{
    // Overwritten even when the flag is absent, so an earlier true becomes false.
    options.Move = parser.isSet(QStringLiteral("move"));
    options.NoFolders = parser.isSet(QStringLiteral("no-folders"));
    options.AsciiNames = parser.isSet(QStringLiteral("ascii-names"));
    if (parser.isSet(QStringLiteral("rename"))) {
        const QString mode = parser.value(QStringLiteral("rename"));
        const std::optional<RenameMode> rename = RenameModeNamed(mode);
        // Returns at once, so a bad --rename hides any bad --on-clash or --levels after it.
        if (!rename) return UnknownRenameMode(mode);
        options.Rename = *rename;
    }
    if (parser.isSet(QStringLiteral("on-clash"))) {
        const QString how = parser.value(QStringLiteral("on-clash"));
        const std::optional<ClashNaming> naming = ClashNamingNamed(how);
        if (!naming) return UnknownOnClash(how);
        options.OnClash = *naming;
    }
    if (parser.isSet(QStringLiteral("levels"))) {
        // SetFolderLevels yields the first name it does not know.
        if (const auto unknown = SetFolderLevels(parser.value(QStringLiteral("levels")), options))
            return UnknownFolderLevel(*unknown);
        // Checked only after the levels parse, so an unknown level is reported ahead of the clash
        // with --no-folders.
        if (options.NoFolders) return LevelsWithoutFolders();
    }
    // Empty means every option read can be used.
    return {};
}
