#include "organize/pass/ReadAhead.h"

#include "epub/MetadataErrorHook.h"
#include "epub/TEpuB.h"

#include <algorithm>
#include <exception>

struct ReadAhead::Job {
    enum class State { Queued, Running, Done };
    QString path;
    State state = State::Queued;
    Book book;
};

ReadAhead::ReadAhead(int workers)
{
    for (int i = 0; i < workers; ++i) m_workers.emplace_back([this] { Work(); });
}

ReadAhead::~ReadAhead()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_queue.clear();
    }
    m_work.notify_all();
    for (std::thread& worker : m_workers) worker.join();
}

ReadAhead::Book ReadAhead::ReadNow(const QString& path)
{
    Book book;
    book.source = SourceFile::Open(path);
    if (!book.source.IsOpen()) {
        book.fault = book.source.Error();
        return book;
    }
    const BookFormat format = FormatOfPath(path);
    if (format != BookFormat::Epub && format != BookFormat::Unknown) {
        const FormatDetails read = ReadOpenFormatDetails(book.source.Descriptor(), format);
        book.ok = read.details.ok;
        book.failure = read.failure;
        if (!book.ok) {
            book.error = read.details.error;
            return book;
        }
        // A PDF made by a scanner or a comic without its ComicInfo.xml often names no title: the
        // file's own name is what the person who saved it called the book.
        const QString title = read.details.title.trimmed().isEmpty() ? BookFileStem(path) : read.details.title;
        book.meta = BookMeta{title, read.details.creators.value(0), read.details.language, read.details.series};
        return book;
    }
    MetadataErrorCapture capture;
    try {
        // One book open at a time per thread; the reader is released before the file is filed.
        TEpuB reader(nullptr);
        // Filing never looks at the contents.
        reader.Open(book.source.Descriptor(), path, TEpuB::Contents::Check);
        book.meta = BookMeta{reader.Title(), reader.Creator(), reader.Language(), reader.Series()};
        book.ok = true;
    } catch (const std::exception& error) {
        book.error = QString::fromUtf8(error.what());
    }
    book.reports = capture.Take();
    return book;
}

void ReadAhead::Want(const QString& path)
{
    if (m_workers.empty()) return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto job = std::make_shared<Job>();
        job->path = path;
        m_queue.push_back(std::move(job));
    }
    m_work.notify_one();
}

ReadAhead::Book ReadAhead::Take(const QString& path)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto queued = std::find_if(m_queue.begin(), m_queue.end(),
                                     [&](const auto& job) { return job->path == path; });
    if (queued == m_queue.end()) {
        lock.unlock();
        return ReadNow(path);
    }
    // Books queued before this one belong to rows that were passed over or went away.
    m_queue.erase(m_queue.begin(), queued);
    const std::shared_ptr<Job> job = m_queue.front();
    m_queue.pop_front();
    if (job->state == Job::State::Queued) {
        // No worker got to it yet: reading it here is quicker than waiting.
        job->state = Job::State::Done;
        lock.unlock();
        return ReadNow(path);
    }
    m_done.wait(lock, [&] { return job->state == Job::State::Done; });
    lock.unlock();
    if (!job->book.source.IsOpen() || !job->book.source.Unchanged()) return ReadNow(path);
    return std::move(job->book);
}

void ReadAhead::Work()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        std::shared_ptr<Job> job;
        m_work.wait(lock, [&] {
            if (m_stopping) return true;
            for (const auto& queued : m_queue)
                if (queued->state == Job::State::Queued) return true;
            return false;
        });
        if (m_stopping) return;
        for (const auto& queued : m_queue)
            if (queued->state == Job::State::Queued) {
                job = queued;
                break;
            }
        job->state = Job::State::Running;
        lock.unlock();

        Book book = ReadNow(job->path);

        lock.lock();
        job->book = std::move(book);
        job->state = Job::State::Done;
        m_done.notify_all();
    }
}
