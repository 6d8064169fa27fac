// varnok-cli clean-empty: removes the empty folders of a tree, after asking.

#include "Command.h"

#include "organize/EmptyFolders.h"
#include "settings/LanguageFile.h"
#include "settings/Messages.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

namespace {

class CleanEmpty : public Command {
public:
    QString Name() const override { return QStringLiteral("clean-empty"); }
    QString Summary() const override { return QStringLiteral("remove the empty folders below a folder"); }
    QString Usage() const override
    {
        return QStringLiteral(
            "Usage: varnok-cli clean-empty DIR [--yes]\n"
            "\n"
            "Removes every empty folder below DIR, and DIR itself when it ends up empty. Folders\n"
            "whose names begin with \".\" are left alone and count as content, as do hidden files.\n"
            "Asks first (answer y) unless --yes is given. Prints each removed folder.\n"
            "Exit status: 0 when the walk ran to its end, 1 when it was declined or DIR could not\n"
            "be read, 2 on a usage error.\n");
    }

    int Execute(const QStringList& args) override
    {
        bool yes = false;
        QStringList folders;
        for (const QString& arg : args) {
            if (arg == QLatin1String("--yes") || arg == QLatin1String("-y")) yes = true;
            else if (arg.startsWith(QLatin1Char('-')) && arg != QLatin1String("-")) return UsageError(QStringLiteral("unknown option '%1'").arg(arg));
            else folders << arg;
        }
        if (folders.size() != 1) return UsageError(QStringLiteral("name exactly one folder"));
        if (folders.first().isEmpty()) return UsageError(QStringLiteral("the folder name is empty"));
        const QString folder = QFileInfo(folders.first()).absoluteFilePath();
        if (!QFileInfo(folder).isDir()) {
            PrintErr(QStringLiteral("varnok-cli clean-empty: not a folder: %1\n").arg(folder));
            return kFailure;
        }

        const bool english = LanguageFilePresent(LanguageFilePath());
        if (!yes && !Confirm(Message(Msg::DeleteEmptyDirsFrom, english).replace(QLatin1String("%s"), folder), english)) {
            PrintErr(QStringLiteral("Nothing was removed.\n"));
            return kFailure;
        }

        int count = 0;
        const bool complete = DeleteEmptyFolders(folder, [&](const QString& removed) {
            ++count;
            PrintOut(QStringLiteral("removed\t%1\n").arg(removed));
        });
        if (!complete) {
            PrintErr(QStringLiteral("varnok-cli clean-empty: cannot read the folder %1\n").arg(folder));
            return kFailure;
        }
        PrintErr(QStringLiteral("%1 (%2 empty folders removed)\n").arg(Message(Msg::Ready, english)).arg(count));
        return kSuccess;
    }

private:
    static bool Confirm(const QString& question, bool english)
    {
        PrintErr(QStringLiteral("%1\n%2 [%3/%4] ")
                     .arg(Message(Msg::DeleteAccepted, english), question,
                          english ? QStringLiteral("y") : QStringLiteral("i"), QStringLiteral("N")));
        QTextStream in(stdin);
        const QString answer = in.readLine().trimmed().toLower();
        return answer == QLatin1String("y") || answer == QLatin1String("yes") || answer == QLatin1String("i")
               || answer == QLatin1String("igen");
    }
};

VARNOK_REGISTER_COMMAND(CleanEmpty);

}  // namespace
