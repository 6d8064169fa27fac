#include "run/PassOptions.h"

#include "run/Console.h"

QList<QCommandLineOption> PassOptionList()
{
    return {
        QCommandLineOption(QStringList{QStringLiteral("o"), QStringLiteral("output")},
                           Tr("a kimeneti mappa; ha nincs, létrejön", "the output folder; created when missing"),
                           Tr("MAPPA", "DIR")),
        QCommandLineOption(QStringLiteral("move"), Tr("áthelyezés (alapból másolás)", "move the books (default: copy)")),
        QCommandLineOption(QStringLiteral("rename"),
                           Tr("fájlnév: none (marad), author-title (alapértelmezés), title-author",
                              "file name: none (keep), author-title (default), title-author"),
                           Tr("MÓD", "MODE")),
        QCommandLineOption(QStringLiteral("levels"),
                           Tr("mappaszintek vesszővel: language, author, series, title\n"
                              "(mindig ebben a sorrendben egymásba; alapból: author)",
                              "folder levels, a comma list of language, author, series, title\n"
                              "(always nested in that order; default: author)"),
                           Tr("LISTA", "LIST")),
        QCommandLineOption(QStringLiteral("no-folders"),
                           Tr("minden könyv közvetlenül a MAPPA-ba kerül", "put every book straight into DIR")),
        QCommandLineOption(QStringLiteral("ascii-names"),
                           Tr("mappa- és fájlnevek csak ASCII betűkkel (Ősz: Osz, Толстой: Tolstoj); egy\n"
                              "csak ASCII neveket elfogadó eszközön ez magától is így lesz",
                              "folder and file names in ASCII letters only, accents taken off and other\n"
                              "scripts in Latin letters; on a device that takes no other names this happens\n"
                              "by itself")),
    };
}

QString UnknownRenameMode(const QString& mode)
{
    return Tr("ismeretlen átnevezési mód: '%1'", "unknown rename mode '%1'").arg(mode);
}

QString UnknownFolderLevel(const QString& level)
{
    return Tr("ismeretlen mappaszint: '%1'", "unknown folder level '%1'").arg(level);
}

QString LevelsWithoutFolders()
{
    return Tr("a --levels és a --no-folders kizárja egymást", "--levels and --no-folders exclude each other");
}

QString ReadPassOptions(const QCommandLineParser& parser, OrganizeOptions& options)
{
    options.Move = parser.isSet(QStringLiteral("move"));
    options.NoFolders = parser.isSet(QStringLiteral("no-folders"));
    options.AsciiNames = parser.isSet(QStringLiteral("ascii-names"));
    if (parser.isSet(QStringLiteral("rename"))) {
        const QString mode = parser.value(QStringLiteral("rename"));
        const std::optional<RenameMode> rename = RenameModeNamed(mode);
        if (!rename) return UnknownRenameMode(mode);
        options.Rename = *rename;
    }
    if (parser.isSet(QStringLiteral("levels"))) {
        if (const auto unknown = SetFolderLevels(parser.value(QStringLiteral("levels")), options))
            return UnknownFolderLevel(*unknown);
        if (options.NoFolders) return LevelsWithoutFolders();
    }
    return {};
}
