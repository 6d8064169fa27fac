#pragma once
// The books a watch could not file and has told the desktop of. A failure is told once per file
// until the file changes: a watch started again meets the same unreadable files and tries them
// again, but has nothing new to say of them. Kept as a file in the state folder, beside the
// journals, one JSON line per book: {"identity":{...},"path":"/in/bad.epub"} (the identity as
// IdentityJson.h writes it).
//
// Two watches that run at once each rewrite the whole file; the later write wins, and a failure
// the other had noted may then be told once more. Nothing worse can come of it.

#include "organize/fs/FileIdentity.h"

#include <QHash>
#include <QString>

// $XDG_STATE_HOME/Varnok/watch-failures.jsonl, beside the journal folder.
QString DefaultNotifiedFailuresPath();

class NotifiedFailures {
public:
    explicit NotifiedFailures(QString path = DefaultNotifiedFailuresPath());

    // Reads what was noted, keeping only the books that are still there as they were when noted:
    // the file stays as short as the list of failures that still stand.
    void Load();

    // Whether the failure of the book at path, as identity says it is now, has been told.
    bool Told(const QString& path, const FileIdentity& identity) const;
    // The failure of the book at path, as identity says it is, has been told.
    void Note(const QString& path, const FileIdentity& identity);
    // The book at path was filed: should it fail once it is back, that is news again.
    void Forget(const QString& path);

    // Writes the list when it changed since it was read or written. False when it could not be
    // written; the watch goes on, and may tell a failure again after a restart.
    bool Save();

    int Size() const { return static_cast<int>(m_told.size()); }

private:
    QString m_path;
    QHash<QString, FileIdentity> m_told;
    bool m_changed = false;
};
