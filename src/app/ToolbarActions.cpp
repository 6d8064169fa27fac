/*
 * Two toolbar handlers. CleanUpEmptyFolders asks before it removes anything, counts each folder
 * DeleteEmptyFolders reports, and writes that count and "Ready" into the status panes.
 * RunRegistration runs a context-menu action and rewrites a refused prefix and a failed raising of
 * rights as errors in the window's language. Both leave every failure as an exception for the
 * caller's guard to show.
 */
#include "app/ToolbarActions.h"

#include "app/Dialogs.h"
#include "app/EventPump.h"
#include "organize/fs/EmptyFolders.h"
#include "base/Messages.h"
#include "shell/RunElevatedSupport.h"
#include "shell/ShellMenus.h"

#include <QLabel>

#include <stdexcept>

void CleanUpEmptyFolders(QWidget* parent, const QString& folder, bool english, const PassStatus& status)
{
    Dialogs::Request request;
    request.instruction = Message(Msg::DeleteAccepted, english);
    request.text = Message(Msg::DeleteEmptyDirsFrom, english, folder);
    request.icon = Dialogs::Icon::Information;
    request.buttons = {{Message(Msg::DeleteButton, english), Dialogs::kYes},
                       {Message(Msg::CancelButton, english), Dialogs::kNo}};
    // Any answer other than kYes, closing the dialog included, leaves the folder untouched.
    if (Dialogs::Task(parent, request) != Dialogs::kYes) return;
    // DeleteEmptyFolders refuses an empty or relative path before removing anything; the guard
    // shows its message.
    qsizetype removed = 0;
    const bool complete = DeleteEmptyFolders(folder, [&](const QString&) { ++removed; });
    // The singular text is chosen only when exactly one folder went: 1 gives EmptyFolderRemoved,
    // while 0 or 3 give EmptyFoldersRemoved.
    status.rowPane->setText(Message(removed == 1 ? Msg::EmptyFolderRemoved : Msg::EmptyFoldersRemoved, english)
                                .arg(GroupedNumber(removed, english)));
    status.namePane->setText(Message(Msg::Ready, english));
    // The closing "Ready" box appears only when DeleteEmptyFolders reports a complete run; the
    // status panes are set either way.
    if (complete) Dialogs::Message(parent, Message(Msg::Ready, english));
}

void RunRegistration(const char* action, bool english)
{
    quint32 code = 0;
    try {
        code = RunShellMenuAction(QString::fromLatin1(action), [] { EventPump::LetIn(); });
    } catch (const ShellPrefixRefused& refused) {
        throw std::runtime_error(Message(Msg::ShellPrefixRefused, english, refused.Prefix()).toStdString());
    } catch (const OsError& error) {
        // Any OsError not raised while raising rights leaves unchanged.
        if (!error.raisingRights) throw;
        // The code text stays as the system words it; why rights could not be raised, and the
        // way around it, follow in the window's language.
        QString text = QString::fromStdString(error.what());
        if (!error.cause.isEmpty())
            text += QStringLiteral("\n\n") + Message(Msg::RaisingRightsFailed, english, error.cause);
        text += QStringLiteral("\n\n") + Message(Msg::OwnShellPrefixHint, english);
        throw std::runtime_error(text.toStdString());
    }
    // This check is outside the try, so the OsError that RaiseLastOSError may raise bypasses the
    // handlers above and keeps its system text.
    if (code != 0) RaiseLastOSError(code);
}
