// varnok-cli clean-empty: removes the empty folders of a tree, after asking.

#include "Commands.h"
#include "run/Console.h"

#include "organize/fs/EmptyFolders.h"
#include "organize/undo/InterruptedPasses.h"
#include "base/Messages.h"

#include <QFileInfo>
#include <QTextStream>

namespace {

// The answer that the prompt shows; the help names every answer that confirms. In Hungarian the
// English answers confirm too, so that a script written for either language works.
QString YesAnswer()
{
    return Tr("i", "y");
}

bool Confirms(const QString& answer)
{
    if (answer == QLatin1String("y") || answer == QLatin1String("yes")) return true;
    return !EnglishMessages() && (answer == QLatin1String("i") || answer == QLatin1String("igen"));
}

class CleanEmpty : public Command {
public:
    QString Name() const override { return QStringLiteral("clean-empty"); }
    QString Summary() const override
    {
        return Tr("törli egy mappa alatt az üres mappákat", "remove the empty folders below a folder");
    }
    QString Synopsis() const override { return Tr("[--yes] MAPPA", "[--yes] DIR"); }
    QString Description() const override
    {
        return Tr("Törli a MAPPA alatti üres mappákat, és magát a MAPPA-t is, ha végül üres marad. A \".\"\n"
                  "kezdetű nevű mappákhoz nem nyúl, és ezek, mint a rejtett fájlok is, tartalomnak számítanak,\n"
                  "kivéve a félbeszakadt rendezés ideiglenes fájljait (.varnok-XXXXXX.part), amelyeket már\n"
                  "semmilyen folyamat nem használ: ezek előbb törlődnek.\n"
                  "Előbb megkérdezi (a válasz: i, igen, y vagy yes), hacsak nincs megadva a --yes. Minden\n"
                  "törölt mappát kiír.\n",
                  "Removes every empty folder below DIR, and DIR itself when it ends up empty. Folders\n"
                  "whose names begin with \".\" are left alone and count as content, as do hidden files,\n"
                  "except the temporary files of an interrupted pass (.varnok-XXXXXX.part) that no process\n"
                  "holds any more: those are removed first.\n"
                  "Asks first (answer y or yes) unless --yes is given. Prints each removed folder.\n");
    }
    QString Epilogue() const override
    {
        return Tr("Kilépési kód: 0, ha a bejárás végigért, 1, ha a kérdésre nem a válasz, vagy a MAPPA nem\n"
                  "olvasható, 2 hibás használatnál.\n",
                  "Exit status: 0 when the walk ran to its end, 1 when it was declined or DIR could not\n"
                  "be read, 2 on a usage error.\n");
    }
    QList<QCommandLineOption> Options() const override
    {
        return {QCommandLineOption(QStringList{QStringLiteral("y"), QStringLiteral("yes")},
                                   Tr("nem kérdez, rögtön töröl", "remove without asking"))};
    }

protected:
    int Execute(const QCommandLineParser& parser) override
    {
        const QStringList folders = parser.positionalArguments();
        if (folders.size() != 1) return UsageError(Tr("pontosan egy mappát adj meg", "name exactly one folder"));
        if (folders.first().isEmpty()) return UsageError(Tr("a mappa neve üres", "the folder name is empty"));
        const QString folder = QFileInfo(folders.first()).absoluteFilePath();
        if (!QFileInfo(folder).isDir()) {
            Complain(Tr("nem mappa: %1", "not a folder: %1").arg(folder));
            return kFailure;
        }

        const bool english = EnglishMessages();
        if (!parser.isSet(QStringLiteral("yes"))
            && !Confirm(Message(Msg::DeleteEmptyDirsFrom, english, EscapeControls(folder)))) {
            PrintErr(Tr("Nem törlődött semmi.\n", "Nothing was removed.\n"));
            return kFailure;
        }

        // What a pass killed midway left under a book's name is not content that keeps a folder.
        FinishInterruptedPasses();
        int count = 0;
        const bool complete = DeleteEmptyFolders(folder, [&](const QString& removed) {
            ++count;
            PrintOut(QStringLiteral("removed\t%1\n").arg(EscapeControls(removed)));
        });
        if (!complete) {
            Complain(Tr("a mappa nem olvasható: %1", "cannot read the folder %1").arg(folder));
            return kFailure;
        }
        PrintErr(Tr("%1 (%2 üres mappa törölve)\n", "%1 (%2 empty folders removed)\n")
                     .arg(Message(Msg::Ready, english))
                     .arg(count));
        return kSuccess;
    }

private:
    static bool Confirm(const QString& question)
    {
        PrintErr(QStringLiteral("%1\n%2 [%3/N] ")
                     .arg(Message(Msg::DeleteAccepted, EnglishMessages()), question, YesAnswer()));
        QTextStream in(stdin);
        const QString answer = in.readLine().trimmed().toLower();
        return Confirms(answer);
    }
};

}  // namespace

std::unique_ptr<Command> MakeCleanEmptyCommand()
{
    return std::make_unique<CleanEmpty>();
}
