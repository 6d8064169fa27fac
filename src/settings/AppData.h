#pragma once
// The per-user data folder that holds the settings file and the favourites file.
//
// Folder paths built here end in "/". The data folder is the generic configuration location of
// the desktop (normally $XDG_CONFIG_HOME) followed by AppName.

#include <QString>

// Name of the data folder: "Varnok". The main window sets it again before any routine below runs.
extern QString AppName;

// The data folder path, ending in "/". Creates nothing.
// Throws std::logic_error("Invalid chars in AppName: " + AppName) when AppName holds a control
// character or one of " * / : < > ? \ | — a programming error, not a run-time condition.
QString AppDataPath();

// AppDataPath() after ForceDirs has been run on it; the path is returned whether or not the
// folder could be made. Errors thrown by ForceDirs pass through.
QString AppDataFolder();

// Makes sure the folder exists, creating missing parents first. True when it exists afterwards
// (a symbolic link to a folder counts). One trailing "/" is ignored.
// Throws std::runtime_error("Nem tudom a " + AppDataPath() + "-t létrehozni") when the path, or
// the parent reached while climbing a relative path without existing ancestor, is empty.
bool ForceDirs(const QString& path);

// Empty text stays empty; any other text gets a trailing "/" unless it already ends in one.
QString PathWithDelimiter(const QString& text);
