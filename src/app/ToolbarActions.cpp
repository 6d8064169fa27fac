#include "app/ToolbarActions.h"

#include "app/Dialogs.h"
#include "app/EventPump.h"
#include "organize/EmptyFolders.h"
#include "settings/Messages.h"
#include "shell/RunElevatedSupport.h"
#include "shell/ShellMenus.h"

#include <stdexcept>

void CleanUpEmptyFolders(QWidget* parent, const QString& folder, bool english)
{
    Dialogs::Request request;
    request.instruction = Message(Msg::DeleteAccepted, english);
    request.text = Message(Msg::DeleteEmptyDirsFrom, english, folder);
    request.icon = Dialogs::Icon::Information;
    request.buttons = {{Message(Msg::DeleteButton, english), Dialogs::kYes},
                       {Message(Msg::CancelButton, english), Dialogs::kNo}};
    if (Dialogs::Task(parent, request) != Dialogs::kYes) return;
    // DeleteEmptyFolders refuses an empty or relative path before removing anything; the guard
    // shows its message.
    if (DeleteEmptyFolders(folder)) Dialogs::Message(parent, Message(Msg::Ready, english));
}

void RunRegistration(const char* action, bool english)
{
    quint32 code = 0;
    try {
        code = RunShellMenuAction(QString::fromLatin1(action), [] { EventPump::LetIn(); });
    } catch (const ShellPrefixRefused& refused) {
        throw std::runtime_error(Message(Msg::ShellPrefixRefused, english, refused.Prefix()).toStdString());
    }
    if (code != 0) RaiseLastOSError(code);
}
