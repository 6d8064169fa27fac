#pragma once
// The files that store one verb key of the registry layer (see ShellRegistry.h) under a data
// prefix, all rewritten on every change:
//   kio/servicemenus/<id>.desktop       KDE service menu; also holds the key's raw values
//   file-manager/actions/<id>.desktop   FileManager-Actions entry (Caja with caja-actions, PCManFM-Qt)
//   nemo/actions/<id>.nemo_action       Nemo action
// The menu files are written only once the verb has a command, so no half entry ever shows.
// No application entry is ever written: one that names a MIME type would make the program the
// default opener of those files. An application entry left by an earlier version is removed, and
// the MIME cache beside it refreshed.

#include "shell/RegistryKey.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

struct VerbRecord {
    std::optional<QString> caption;  // default value
    std::optional<QString> icon;
    bool hasCommandKey = false;
    std::optional<QString> command;
    std::vector<std::pair<QString, QString>> otherValues;
    // Folders that writing the verb's files created, relative to the prefix ("." is the prefix
    // itself), so that removing the verb can remove them again once they are empty.
    QStringList createdFolders;
};

// The verb's record; nullopt when the verb key does not exist.
std::optional<VerbRecord> LoadVerbRecord(const QString& prefix, const RegistryKey& verb);

// Writes the verb's files for the record. False when a folder or a file cannot be written.
bool SaveVerbRecord(const QString& prefix, const RegistryKey& verb, VerbRecord record);

// Removes the verb's files, then each folder they created that is now empty. A created folder
// that still holds another verb's files is handed to that verb's record. False when a file stays.
bool DeleteVerbFiles(const QString& prefix, const RegistryKey& verb);

// The verb's files that exist.
QStringList ExistingVerbFiles(const QString& prefix, const RegistryKey& verb);
