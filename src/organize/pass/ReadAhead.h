#pragma once
// Reads the books of the rows to come on worker threads while the pass files the current one,
// so that a book's metadata is ready when its row comes. Reading changes nothing on disk, so a
// book read ahead and not needed is simply dropped. Each book is opened once: its metadata is
// read from the open file, which goes with the book to be copied from. A row takes a book read
// ahead only when its path still names that file, unchanged (an earlier row may have moved it
// away, or the book was saved anew); otherwise the book is read again at its turn, as it would
// have been without reading ahead.

#include "formats/FormatDetails.h"
#include "organize/fs/SourceFile.h"
#include "organize/model/TargetPath.h"

#include <QString>
#include <QStringList>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class ReadAhead {
public:
    struct Book {
        bool ok = false;
        BookMeta meta;
        SourceFile source;                        // the file the metadata was read from, open (when it could be opened)
        Fault fault;                              // why the file could not be opened
        QString error;                            // why the book could not be read (the reader's words)
        ReadFailure failure = ReadFailure::None;  // the kind of error, for a book of another format than EPUB
        QStringList reports;                      // metadata error reports, for ReportMetadataError at the row's turn
    };

    // workers: how many threads read ahead; 0 reads every book at its turn.
    explicit ReadAhead(int workers);
    ~ReadAhead();  // drops what was not taken and waits for the workers
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // How many rows beyond the current one are worth reading ahead. The filing thread works in
    // bursts (a folder to make, a journal line, a slow rename), and it shares the cores with the
    // readers: with only a row or two queued, the readers ran dry during a burst and the pass
    // went at the pace of the slower side in turn. Far enough ahead, they keep reading meanwhile.
    // A book read ahead holds its file open until its turn, so the distance stays modest.
    int Depth() const { return m_workers.empty() ? 0 : kRowsAhead; }
    static constexpr int kRowsAhead = 64;

    // Queues path for reading, after what is queued already.
    void Want(const QString& path);

    // The book at path, read ahead when it was queued, else read now on this thread. Drops every
    // book queued before it.
    Book Take(const QString& path);

    // Reads the book at path on this thread, its reports collected rather than shown. The
    // extension says which reader: an EPUB book goes to the EPUB reader, any other format to its
    // own (ReadOpenFormatDetails). A book of another format that gives no title is filed under its
    // file name without the extension.
    static Book ReadNow(const QString& path);

private:
    struct Job;
    void Work();

    std::mutex m_mutex;
    std::condition_variable m_work;            // a book was queued, or the workers are to stop
    std::condition_variable m_done;            // a worker finished a book
    std::deque<std::shared_ptr<Job>> m_queue;  // in row order; taken jobs leave it
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
};
