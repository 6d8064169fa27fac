#pragma once
// Whether a book's archive is whole: every entry reads to its end at the size its directory gives,
// and its data matches its CRC. Opening a book reads only the entries its metadata is in, so a
// file whose directory (at its tail) is written but whose middle is not yet (a download that
// writes its pieces out of order into a file of the final size) opens and reads as a book. This
// reads everything, for those who file books while they may still be arriving.

#include <QString>

#include <optional>

// Reads every entry of the archive open as descriptor (the descriptor stays open; its position is
// not relied upon). What is wrong with the first entry that does not read whole, naming it;
// nullopt when all do, and when the file does not open as an archive at all (opening it as a
// book says why).
std::optional<QString> DamagedEntry(int descriptor);
