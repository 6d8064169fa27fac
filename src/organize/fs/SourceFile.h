#pragma once
// A book as the pass opened it. The pass reads the metadata from this open file and copies from
// the same open file, so the book it files is the book it read; before anything is published or
// removed it asks Unchanged(), so a book saved anew meanwhile is never lost or misfiled.

#include "organize/fs/FileIdentity.h"
#include "base/Messages.h"

#include <QString>
#include <sys/stat.h>

class SourceFile {
public:
    SourceFile() = default;
    ~SourceFile();
    SourceFile(SourceFile&& other) noexcept;
    SourceFile& operator=(SourceFile&& other) noexcept;
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;

    // Opens path (a link: the file it leads to) for reading. Only a regular file is ever opened:
    // a FIFO, a socket or a device would block the pass or be changed by being opened, and a
    // folder is no book. Check IsOpen(), and Error() for why not.
    static SourceFile Open(const QString& path);

    bool IsOpen() const { return m_fd >= 0; }
    const Fault& Error() const { return m_error; }
    int Descriptor() const { return m_fd; }
    const QString& Path() const { return m_path; }
    // The file as it was when opened: its mode, owner and times go with a copy.
    const struct stat& Status() const { return m_status; }
    FileIdentity Identity() const { return FileIdentity::Of(m_status); }

    // Whether the path still names the file opened, with the size and times it had then. False
    // when the path is gone or names another file, or when the file was written to since.
    bool Unchanged() const;

private:
    QString m_path;
    int m_fd = -1;
    struct stat m_status {};
    Fault m_error;
};
