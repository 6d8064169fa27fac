#pragma once
// Which data folder and output folder the window works with: at start-up, when a pass starts,
// and at shutdown. Rules only; the window reads its controls and shows the messages.

#include "base/Messages.h"

#include <QString>
#include <optional>

// The output folder that start-up takes from the stored one: empty stays empty (the first-start
// question follows); any other text gets its final "/". A relative path counts as none: it would
// be read against whatever folder the program happens to be started from.
QString StartupOutputDir(const QString& stored);

// typed with a leading "~" (alone, or before "/") written out as the home folder, as watch.conf
// and the shell take it; any other text as it is.
QString ExpandHome(const QString& typed);

// The output folder a pass files into while the output box shows typed ("~/" counting as the
// home folder): the typed folder with
// its final "/" when it is a full path that names an existing folder; otherwise nullopt, and why
// (when given) tells the user what is wrong: nothing typed, a relative path, or no such folder.
// A pass must never file into a folder other than the one the window shows, nor into one below
// the program's working folder that the user did not mean.
std::optional<QString> OutputDirForPass(const QString& typed, Msg* why = nullptr);

// The output folder stored at shutdown: the typed text when it is a full path that names an
// existing folder and an output folder was chosen at all, otherwise outputDir.
QString OutputDirAtShutdown(const QString& outputDir, const QString& typed);
