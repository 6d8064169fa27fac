#pragma once
// A file's identity (FileIdentity) as the journal and the watch's own records write it:
//
//   {"ctime":"1735000000.123456789","device":2049,"inode":"131","mtime":"1735000000.123456789","size":5}
//
// The inode and the times are strings: a JSON number is read as a double, which would round the
// nanoseconds away and, with them, the point of recording them.

#include "organize/fs/FileIdentity.h"

#include <QByteArray>
#include <QJsonValue>
#include <optional>

// The object, compact, with its members sorted by key as the journal's other lines have them.
QByteArray IdentityJson(const FileIdentity& identity);

// The identity an object of that form gives; nullopt when value is not one.
std::optional<FileIdentity> IdentityFromJson(const QJsonValue& value);
