#pragma once
// Paths between Qt's text and the bytes the system calls take. On Linux a name is bytes; QFile's
// codec gives UTF-8, and names that are not valid UTF-8 do not survive the way back, so code that
// must handle every name keeps the bytes.

#include <QByteArray>
#include <QString>

// The bytes the system calls take for path.
QByteArray Native(const QString& path);

// The text of a native path or name.
QString FromNative(const QByteArray& path);
