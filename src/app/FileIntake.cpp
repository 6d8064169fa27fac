#include "app/FileIntake.h"

#include "app/Dialogs.h"
#include "app/EventPump.h"
#include "app/FileList.h"
#include "app/Splash.h"
#include "organize/model/TargetPath.h"

#include <QLabel>
#include <QScopeGuard>
#include <QTimer>

FileIntake::FileIntake(FileList& list, QLabel* statusPane, std::function<QString(Msg)> text, TSplash* startupSplash)
    : m_list(list),
      m_statusPane(statusPane),
      m_text(std::move(text)),
      m_splash(startupSplash)
{}

FileIntake::~FileIntake() = default;

void FileIntake::AddRow(const QString& path)
{
    m_list.AddBook(path);
}

void FileIntake::ShowFileName(const QString& name)
{
    if (m_splash) m_splash->SetFileName(name);
    m_statusPane->setText(name);
}

void FileIntake::ShowCount()
{
    m_statusPane->setText(m_text(Msg::DbCountCaption) + QString::number(m_list.Count()));
}

void FileIntake::AddFile(const QString& path)
{
    if (!IsBookPath(path)) return;
    AddRow(path);
    // Whatever the events do to the list, the row above is not touched again.
    EventPump::LetInWhenDue();
    ShowFileName(SourceFileName(path));
}

void FileIntake::Found(const QString& path)
{
    if (!IsBookPath(path)) return;
    AddRow(path);
    m_lastFound = path;
    if (!EventPump::Due()) return;
    // The texts first, so that the repaint shows them.
    ShowFound();
    EventPump::LetIn();
}

void FileIntake::ShowFound()
{
    if (m_lastFound.isEmpty()) return;
    if (m_splash) m_splash->SetFileName(SourceFileName(m_lastFound));
    ShowCount();
    m_lastFound.clear();
}

void FileIntake::SearchFolder(const QString& folder)
{
    // One search at a time: a folder named while one runs is passed over.
    if (m_search.Running()) return;
    m_search.Search(folder, [this](const QString& path) { Found(path); });
    ShowFound();
    // Paths sent while this search ran are taken once the handler that started it is done (a
    // drop may have further folders to search first).
    if (!m_waitingPaths.empty() && !m_takingWaitingPaths) TakeWaitingPathsLater();
}

TSplash* FileIntake::DropSplash()
{
    // One splash window serves every dropped folder. It keeps its built-in texts: the language
    // file is applied to the start-up splash only.
    if (!m_dropSplash) m_dropSplash = std::make_unique<TSplash>(nullptr);
    m_dropSplash->SetFileName(QString());
    m_dropSplash->Animate1->Play();
    return m_dropSplash.get();
}

void FileIntake::Drop(const QStringList& paths)
{
    m_list.Clear();
    for (const QString& path : paths) {
        const BookPathKind kind = KindOfBookPath(path);
        if (kind == BookPathKind::Folder) {
            // A drop handled while a search runs (its rows are added from inside that search) has
            // its own search passed over; the splash window stays with the running search.
            if (m_search.Running()) continue;
            TSplash* splash = DropSplash();
            m_splash = splash;
            splash->ShowNow();
            auto hide = qScopeGuard([splash] { splash->hide(); });
            SearchFolder(path);
        } else if (kind != BookPathKind::NotABook) {
            AddFile(path);
        }
    }
    m_statusPane->setText(m_text(Msg::ScanningComplete));
}

void FileIntake::FolderButton()
{
    m_list.Clear();
    const QString folder = Dialogs::Folder(nullptr, QString(), QString());
    if (!folder.isEmpty()) SearchFolder(folder);
    m_statusPane->setText(m_text(Msg::ScanningComplete));
}

void FileIntake::Path(const QString& path)
{
    // A path that came later is never listed before one that came earlier.
    m_waitingPaths.push_back(path);
    if (m_search.Running() || m_takingWaitingPaths) return;
    TakeWaitingPaths();
}

void FileIntake::TakeWaitingPaths()
{
    m_takingWaitingPaths = true;
    auto done = qScopeGuard([this] { m_takingWaitingPaths = false; });
    // A search or a book below lets events in, which may bring further paths; they queue behind.
    while (!m_waitingPaths.empty() && !m_search.Running()) {
        const QString path = m_waitingPaths.front();
        m_waitingPaths.pop_front();
        switch (KindOfBookPath(path)) {
        case BookPathKind::Folder: SearchFolder(path); break;
        case BookPathKind::Book: AddFile(path); break;
        default: break;  // nothing there, or no book
        }
    }
}

void FileIntake::TakeWaitingPathsLater()
{
    QTimer::singleShot(0, &m_laterContext, [this] {
        if (!m_search.Running() && !m_takingWaitingPaths) TakeWaitingPaths();
    });
}
