#include "app/Guard.h"

#include "app/Dialogs.h"

#include <cstdio>

void ShowErrorMessage(QWidget* parent, const QString& message) noexcept
{
    try {
        Dialogs::Message(parent, message, Dialogs::Icon::Error);
    } catch (...) {
        // Not even a message box could be shown; stderr is the last place left.
        std::fprintf(stderr, "varnok: %s\n", message.toLocal8Bit().constData());
    }
}
