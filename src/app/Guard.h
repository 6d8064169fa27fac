#pragma once
// Exceptions never cross Qt's event loop: every event handler runs its body through Guarded,
// which shows an error's message in a message box and returns. The rest of that handler is
// skipped; the program goes on.

#include <QString>
#include <exception>
#include <utility>

class QWidget;

// The program's general error display.
void ShowErrorMessage(QWidget* parent, const QString& message) noexcept;

template <typename Body>
bool Guarded(QWidget* parent, Body&& body) noexcept
{
    try {
        std::forward<Body>(body)();
        return true;
    } catch (const std::exception& error) {
        ShowErrorMessage(parent, QString::fromUtf8(error.what()));
    } catch (...) {
        ShowErrorMessage(parent, QStringLiteral("Unknown error"));
    }
    return false;
}
