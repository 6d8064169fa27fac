#pragma once
// The settings file varnok.ini in the data folder. Its only entry the program uses is the output
// folder, key "Directory" in section "kimeneti_mappa". Everything else in the file is left as it
// stands, byte for byte, when the value is written.

#include <QString>

// dataDir + "varnok.ini"; empty when dataDir is empty (no data folder, nothing to read or write).
QString SettingsFilePath(const QString& dataDir);

// The stored output folder; empty when dataDir is empty or the file, section or key is missing.
// A file that exists but cannot be read also gives empty text.
QString LoadSettings(const QString& dataDir);

// Stores outputDir (also when empty) as the one value, creating file, section or key as needed.
// The file is replaced atomically. Does nothing when dataDir is empty.
// Throws std::runtime_error naming the file when it cannot be written, and when outputDir holds
// a line break or NUL (which would add lines of its own to the file).
void SaveSettings(const QString& dataDir, const QString& outputDir);
