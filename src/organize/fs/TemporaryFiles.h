#pragma once
// The files this program leaves in a target folder while it writes there, and how a later run
// tells its own leftovers from everything else.
//
// Named temporary files are ".varnok-XXXXXX.part" (six letters or digits), made where the file
// system has no unnamed files. The process that writes one holds an flock on it until the file
// has its real name or is gone, so a file of that name that nobody holds was left by a process
// that died: only such files are removed.
//
// A reservation is a small file with a fixed text, made with O_EXCL at a target name where the
// file system can neither rename without replacing nor make hard links (FAT and exFAT through
// FUSE). It holds the name while the finished book is renamed onto it, so the rename replaces
// only a file this process made. The writer holds an flock on it too; an unheld reservation was
// left by a kill, and the next pass that files a book under that name removes it.

#include <QByteArray>
#include <sys/types.h>
#include <vector>

// Whether name (a file name, no folder) is one of this program's temporary names.
bool IsTemporaryName(const char* name);

struct TemporaryFile {
    int fd = -1;      // open for writing, flock held; -1 on failure
    QByteArray path;  // the full path
    int error = 0;    // errno of the failure
};

// Makes a new temporary file in folder (a path with or without a final "/") and locks it.
TemporaryFile MakeTemporaryFile(const QByteArray& folder);

// Removes those of names (entries of folder) that are temporary files of this program, or empty
// folders of such a name, and that no process holds. Returns how many went.
int ClearStaleTemporaries(const QByteArray& folder, const std::vector<QByteArray>& names);
// The same for every entry of folder.
int ClearStaleTemporaries(const QByteArray& folder);

// Makes a reservation at target. 0 with fd set (locked, the text written), EEXIST when anything
// stands at target, else the errno of the failure (nothing is left behind then).
int ReserveName(const QByteArray& target, int& fd);

// Whether target still names the reservation open as fd, unchanged.
bool ReservationIntact(int fd, const QByteArray& target);

// Removes the reservation open as fd, if target still names it. Closes fd.
void DropReservation(int fd, const QByteArray& target);

enum class AtName {
    Other,             // not a reservation of this program (or nothing there)
    HeldReservation,   // a reservation that a running process holds
    StaleReservation,  // a reservation that nobody holds: left by a process that died
};

// What stands at target, told without changing anything.
AtName WhatIsAt(const QByteArray& target);

// Removes a stale reservation at target. True when one was there and is gone.
bool ClearStaleReservation(const QByteArray& target);

// Everything a killed pass can have left in folder: temporary files and probe folders that no
// process holds, and stale reservations. Returns how many went.
int ClearLeftovers(const QByteArray& folder);
