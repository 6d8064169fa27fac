#pragma once
// What a watch runs with, from the command line or from a watch.conf file.
//
// watch.conf is a plain text file of "key = value" lines, UTF-8; blank lines and lines beginning
// with "#" are skipped, and spaces around keys and values are dropped. The keys are the long
// options of `varnok-cli watch`:
//
//   output = ~/Books                 the output folder (once)
//   folder = ~/Downloads             a folder to watch (one line per folder, at least one)
//   move = yes                       yes or no (also true/false, on/off, 1/0); default no
//   rename = author-title            none, author-title or title-author
//   levels = language,author         a comma list of language, author, series, title
//   no-folders = no
//   ascii-names = no                 names in ASCII letters only
//   on-clash = skip                  skip, language or number: another book under a book's name
//   new-only = no
//   notify = yes                     desktop notifications; default yes
//
// Paths are absolute, or begin with "~/" for the home folder.

#include "organize/model/TargetPath.h"

#include <QString>
#include <QStringList>
#include <optional>

struct WatchSettings {
    QString output;       // as given
    QStringList folders;  // as given
    OrganizeOptions options;
    bool newOnly = false;
    bool notify = true;
};

// The settings in the file at path. On failure, error receives one line that says what is wrong
// and where ("FILE:LINE: ..."), in the messages' language.
std::optional<WatchSettings> ReadWatchSettings(const QString& path, QString& error);

// Where the service looks: $XDG_CONFIG_HOME/Varnok/watch.conf.
QString DefaultWatchSettingsPath();
