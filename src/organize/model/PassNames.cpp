/*
 * Maps each rename mode, clash naming and folder level to the name the command line, watch.conf
 * and the journal use, through three static tables. Each function scans its table linearly, one
 * way or the other, so a name written by one function is found by its counterpart. Folder levels
 * are held as pointers to the option flags, so one loop can both read and set them.
 */
#include "organize/model/PassNames.h"

namespace {

const struct {
    RenameMode mode;
    const char* name;
} kRenameModes[] = {
    {RenameMode::Keep, "none"},
    {RenameMode::CreatorTitle, "author-title"},
    {RenameMode::TitleCreator, "title-author"},
};

const struct {
    ClashNaming naming;
    const char* name;
} kClashNamings[] = {
    {ClashNaming::Skip, "skip"},
    {ClashNaming::Language, "language"},
    {ClashNaming::Number, "number"},
};

// In the order the levels nest.
const struct {
    // A pointer to member lets the same entry read a flag of any options object or set it.
    bool OrganizeOptions::*level;
    const char* name;
} kLevels[] = {
    {&OrganizeOptions::LanguageLevel, "language"},
    {&OrganizeOptions::AuthorLevel, "author"},
    {&OrganizeOptions::SeriesLevel, "series"},
    {&OrganizeOptions::TitleLevel, "title"},
};

}  // namespace

QString RenameModeName(RenameMode mode)
{
    for (const auto& entry : kRenameModes)
        if (entry.mode == mode) return QLatin1String(entry.name);
    // "?" matches no name in the table, so RenameModeNamed reads it back as nullopt.
    return QStringLiteral("?");
}

std::optional<RenameMode> RenameModeNamed(const QString& name)
{
    for (const auto& entry : kRenameModes)
        if (name == QLatin1String(entry.name)) return entry.mode;
    return std::nullopt;
}

QString ClashNamingName(ClashNaming naming)
{
    for (const auto& entry : kClashNamings)
        if (entry.naming == naming) return QLatin1String(entry.name);
    return QStringLiteral("?");
}

std::optional<ClashNaming> ClashNamingNamed(const QString& name)
{
    for (const auto& entry : kClashNamings)
        if (name == QLatin1String(entry.name)) return entry.naming;
    return std::nullopt;
}

QStringList FolderLevelNames(const OrganizeOptions& options)
{
    QStringList names;
    for (const auto& entry : kLevels)
        if (options.*entry.level) names.append(QLatin1String(entry.name));
    return names;
}

std::optional<QString> SetFolderLevels(const QString& list, OrganizeOptions& options)
{
    // Every level is cleared first, so an empty list turns all levels off and returns nullopt. On
    // an unknown name, the levels named before it stay on: "author, foo" leaves AuthorLevel true
    // and returns "foo".
    for (const auto& entry : kLevels) options.*entry.level = false;
    for (const QString& level : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString name = level.trimmed();
        bool known = false;
        for (const auto& entry : kLevels) {
            if (name == QLatin1String(entry.name)) {
                options.*entry.level = true;
                known = true;
            }
        }
        if (!known) return name;
    }
    return std::nullopt;
}
