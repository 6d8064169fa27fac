#pragma once
// Which data folder and output folder the window works with: at start-up, when a pass starts,
// and at shutdown. Rules only; the window reads its controls and shows the messages.

#include <QString>
#include <optional>

// The output folder that start-up takes from the stored one: empty stays empty (the first-start
// question follows); any other text gets its final "/".
QString StartupOutputDir(const QString& stored);

// The output folder a pass files into while the output box shows typed: the typed folder with
// its final "/" when it names an existing folder, nullopt when it names none (empty text
// included). A pass must never file into a folder other than the one the window shows.
std::optional<QString> OutputDirForPass(const QString& typed);

// The output folder stored at shutdown: the typed text when it names an existing folder and an
// output folder was chosen at all, otherwise outputDir.
QString OutputDirAtShutdown(const QString& outputDir, const QString& typed);
