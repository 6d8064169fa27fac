#pragma once
// The settings file varnok.ini in the data folder. Its only entry the program uses is the output
// folder, key "Directory" in section "kimeneti_mappa". Everything else in the file is left as it
// stands, byte for byte, when the value is written.

#include <QString>

// dataDir + "varnok.ini"; empty when dataDir is empty (no data folder, nothing to read or write).
QString SettingsFilePath(const QString& dataDir);

// The stored output folder; empty when dataDir is empty or the file, section or key is missing.
// A file that exists but cannot be read also gives empty text. A file past the size limit gives
// what its first part holds; a line past the line limit is no entry. problem, when given, gets
// "Cannot read PATH: reason" for a file that cannot be read or was read only in part.
QString LoadSettings(const QString& dataDir, QString* problem = nullptr);

// Stores outputDir (also when empty) as the one value, creating file, section or key as needed.
// The file is replaced atomically. Does nothing when dataDir is empty.
// Throws std::runtime_error naming the file when it cannot be written, and when outputDir holds
// a line break or NUL (which would add lines of its own to the file). A file that is past the
// size limit, or would be afterwards, is kept as it is (with an error), as is one whose folder
// line would be past the line limit: the next start could not read back what was written.
void SaveSettings(const QString& dataDir, const QString& outputDir);
