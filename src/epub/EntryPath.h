#pragma once
// Entry paths: archive entry names with "\" as separator, compared exactly.

#include <QString>
#include <optional>

// The entry path that href names relative to the folder entry path folder (empty for the archive's
// root): "/" in href becomes "\", "." segments are dropped and ".." segments step back one folder.
// No result when the path climbs above the archive's root or names nothing (an empty href).
std::optional<QString> ResolveEntryPath(const QString& folder, const QString& href);
