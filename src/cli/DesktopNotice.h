#pragma once
// Desktop notifications through org.freedesktop.Notifications on the session bus. Nothing is
// shown, and nothing is tried, where no session bus is there (a server, a console login): the
// bus is only connected to when its address is known or its usual socket exists.

#include <QString>

class DesktopNotice {
public:
    // Shows summary and body; returns at once, without waiting for the desktop's answer. False
    // when there is no session bus to show it on, or the message could not be sent.
    bool Show(const QString& summary, const QString& body);

private:
    bool m_tried = false;
    bool m_connected = false;
    bool m_bodyMarkup = false;  // the server reads the body as markup
};
