#pragma once
// Paths between Qt's text and the bytes the system calls take. On Linux a name is bytes, and not
// every name is UTF-8 (old archives bring Latin-1 names). The mapping is lossless both ways:
// valid UTF-8 becomes the text it spells, and each byte that is not part of valid UTF-8 becomes
// the lone surrogate U+DC80 + (byte - 0x80), which no decoded text holds, and goes back to the
// same byte. (QFile's codec is lossy: such a byte comes back as U+FFFD and names another file.)
// So a path stays the file system's bytes from the command line or the folder search down to the
// system call; never pass such a path through QFile, QDir or QFileInfo's file-system questions.

#include <QByteArray>
#include <QString>
#include <QStringList>

// The bytes the system calls take for path.
QByteArray Native(const QString& path);

// The text of a native path or name.
QString FromNative(const QByteArray& path);
QString FromNative(const char* path);

// Whether path holds bytes that are not UTF-8 (as lone surrogates).
bool HasRawBytes(QStringView path);

// The arguments after the program's name, as the system gave them (QCoreApplication::arguments()
// decodes them lossily).
QStringList NativeArguments(int argc, const char* const* argv);

// The folder this process works in, as its bytes (QDir::currentPath() decodes them lossily).
QString CurrentFolder();

// path made absolute against CurrentFolder() and cleaned ("." and ".." levels and doubled "/"
// resolved as text, links not followed), without a final "/".
QString AbsolutePath(const QString& path);

// path with every link resolved (realpath), or empty when it does not exist.
QString CanonicalPath(const QString& path);
