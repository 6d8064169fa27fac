#pragma once
// The settings file varnok.ini in the data folder: the output folder, key "Directory" in section
// "kimeneti_mappa", whether the window shows its book details pane, key "Visible" in section
// "konyv_reszletek", and the widths of the list's columns, key "Widths" in section "oszlopok". Everything else in the file is left as it stands, byte for byte, when a value
// is written.

#include <QList>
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

// Whether the window shows its book details pane: true unless the file says "Visible=0" in the
// pane's section (also when there is no file, or it cannot be read).
bool LoadDetailsPaneShown(const QString& dataDir);

// Stores whether the pane is shown, as SaveSettings stores the output folder (same failures).
void SaveDetailsPaneShown(const QString& dataDir, bool shown);

// The widths of the file list's columns that the user set, key "Widths" in section "oszlopok" (a
// comma list of pixels, left to right); empty when none were stored or the value is not such a
// list of count positive numbers.
QList<int> LoadColumnWidths(const QString& dataDir, int count);
// Stores them, as SaveSettings stores the output folder (same failures).
void SaveColumnWidths(const QString& dataDir, const QList<int>& widths);
