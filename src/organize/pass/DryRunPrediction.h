#pragma once
// What a dry run asks of the system, without changing anything that belongs to the user, so
// that it reports what the real pass would meet.
//
// - Which rows an earlier move took away. Paths are compared by what they name: the folder
//   entry (the device and inode of its folder, and its name), however the path was spelt, and,
//   for a listed link, the entry of the file it leads to.
// - Whether a name can be made on a file system. The system's own answers decide: a lookup says
//   ENAMETOOLONG for a name that is too long, whether the file system counts bytes or UTF-16
//   units. Linux's own local file systems take any other name as bytes. Elsewhere (FUSE, FAT,
//   exFAT, NTFS), a name with characters some file systems refuse (':' '?' '"' ...), or with any
//   that are not plain ASCII, is made once for real inside a hidden folder of this program's own
//   (".varnok-XXXXXX.part", locked, removed again at once), and the answer is kept for the pass.
//   That folder's modification time is the one trace (its times are not set back: fusefat dies
//   when the times of its root are set).
// - Whether the source of a move can leave its folder: a sticky folder that is not the user's,
//   an immutable or append-only book or folder.

#include <QByteArray>
#include <QString>
#include <map>
#include <set>
#include <sys/types.h>
#include <tuple>
#include <utility>

class DryRunPrediction {
public:
    DryRunPrediction() = default;
    ~DryRunPrediction();  // removes the probe folders
    DryRunPrediction(const DryRunPrediction&) = delete;
    DryRunPrediction& operator=(const DryRunPrediction&) = delete;

    // Whether an earlier row's move took away what source names.
    bool MovedAway(const QByteArray& source) const;
    // A row moves source: its entry goes (a listed link goes itself; the book it leads to stays).
    void NoteMoved(const QByteArray& source);

    // 0 when the file system that holds existingFolder would take name for a new entry, else the
    // errno that making it would meet.
    int NameRefusal(const QString& existingFolder, const QString& name);

    // 0 when source could be taken out of its folder, else the errno (EPERM) the system would give.
    static int SourceRemovalRefusal(const QByteArray& source);

private:
    using EntryKey = std::tuple<dev_t, ino_t, QByteArray>;
    struct Probe {
        QByteArray path;  // empty: none could be made on this file system
        int fd = -1;
    };
    static bool EntryOf(const QByteArray& path, EntryKey& key);
    const Probe& ProbeOn(dev_t device, const QByteArray& folder);

    std::set<EntryKey> m_movedEntries;
    std::map<dev_t, Probe> m_probes;
    std::map<std::pair<dev_t, QByteArray>, int> m_answers;  // name made in a probe -> errno
};
