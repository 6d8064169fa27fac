#include "app/PassRunner.h"

#include "app/Dialogs.h"
#include "app/EventPump.h"
#include "app/FileList.h"
#include "app/ImageList.h"
#include "app/ListPace.h"
#include "organize/fs/FolderCreation.h"
#include "organize/pass/OrganizePass.h"
#include "organize/undo/InterruptedPasses.h"
#include "settings/AppData.h"
#include "settings/OutputFolder.h"

#include <QLabel>
#include <QProgressBar>
#include <QScopeGuard>
#include <QDir>
#include <QSignalBlocker>
#include <QFileInfo>
#include <QTreeWidget>

#include <optional>

// The rows of the file list as the organize pass sees them. The list may be emptied while a pass
// lets events in (a drop, the folder button, "Lista törlése"): from then on every row of the pass
// counts as gone, so the pass ends and no row is addressed after it went away. Rows appended
// meanwhile (path messages) are not part of the running pass.
class PassRunner::ListHost : public OrganizeHost {
public:
    ListHost(PassRunner& runner, quint64 generation) : m_runner(runner), m_generation(generation) {}

    int RowCount() const override { return m_runner.m_list.Count(); }

    std::optional<QString> RowPath(int row) const override
    {
        if (m_runner.m_list.Generation() != m_generation) return std::nullopt;
        QTreeWidgetItem* item = m_runner.m_list.Row(row);
        if (!item) return std::nullopt;
        return item->text(FileList::SourceColumn);
    }

    OrganizeOptions Options() const override { return m_runner.m_window.CurrentOptions(); }
    // The values the user set in the row's metadata cells, as they stand at the row's turn.
    MetaEdits RowEdits(int row) const override
    {
        if (m_runner.m_list.Generation() != m_generation) return {};
        return m_runner.m_list.Edits(row);
    }
    bool StopRequested() const override { return m_runner.m_window.StopRequested(); }
    void RowDone(int row, const RowResult& result) override { m_runner.ShowRowResult(row, result, m_generation); }

private:
    PassRunner& m_runner;
    quint64 m_generation;
};

QString PassRunner::Text(Msg msg) const
{
    return Message(msg, m_window.IsEnglish());
}

void PassRunner::Start(Mode mode)
{
    // A press of the start button during a pass is passed over (see EventPump.h).
    if (m_running) return;
    m_window.ClearStopRequest();
    if (m_window.OutputDir().isEmpty()) {
        ClearResult();
        Dialogs::Message(m_window.DialogParent(), Text(Msg::OutputDirNotSelected));
        return;
    }
    // The pass files into the folder the output box shows: a folder typed or taken from the
    // favourites counts from now on, and one that does not exist receives nothing.
    const QString typed = m_window.ShownOutputFolder();
    Msg refusal = Msg::OutputDirMissing;
    std::optional<QString> shown = OutputDirForPass(typed, &refusal);
    // A folder that is not there is made, as varnok-cli makes it, once the user says so; a
    // preview makes nothing and foretells the pass into it. The folders made are the pass's own:
    // its undo takes them back, and a pass that files nothing removes them again.
    QStringList made;
    if (!shown && refusal == Msg::OutputDirMissing) {
        const QString folder = QDir::cleanPath(ExpandHome(typed));
        if (mode == Mode::Preview) {
            shown = PathWithDelimiter(folder);
        } else if (AskToMake(folder)) {
            const FolderCreation creation = CreateFolderPath(folder);
            made = creation.created;
            if (!creation.ok) {
                ClearResult();
                Dialogs::Message(
                    m_window.DialogParent(),
                    FaultText(Fault{Msg::FaultCreateFolder, creation.failedAt, creation.error}, m_window.IsEnglish()),
                    Dialogs::Icon::Error);
                return;
            }
            shown = PathWithDelimiter(folder);
        } else {
            ClearResult();
            return;
        }
    }
    if (!shown) {
        ClearResult();
        Dialogs::Message(m_window.DialogParent(), Message(refusal, m_window.IsEnglish(), typed));
        return;
    }
    if (*shown != m_window.OutputDir()) m_window.SetOutputDir(*shown);

    m_running = true;
    m_mode = mode;
    m_tally = PassTally{};
    auto done = qScopeGuard([this] { m_running = false; });
    const int count = m_list.Count();
    if (count > 0) m_status.progress->setMaximum(count);
    const quint64 generation = m_list.Generation();
    ListHost host(*this, generation);
    // A book that a killed pass (of this window, varnok-cli or the watch) left both at its source
    // and in the collection would otherwise meet its own copy and stay doubled for good.
    if (mode != Mode::Preview) FinishInterruptedPasses();
    OrganizePass pass(m_window.OutputDir(), m_window.IsEnglish());
    pass.SetDryRun(mode == Mode::Preview);
    pass.Journal().AddFolders(made);
    m_pass = &pass;
    auto forget = qScopeGuard([this] { m_pass = nullptr; });
    m_lastShownRow = -1;
    std::optional<ListPace> pace(std::in_place, m_list.View()->viewport());
    m_listPace = &*pace;
    auto unpace = qScopeGuard([this] { m_listPace = nullptr; });
    const bool flushed = pass.Run(host);
    // The list ends on the last row handled, whenever its last paint during the pass came; from
    // here on it paints as usual (before any message below is shown over it).
    if (QTreeWidgetItem* last = generation == m_list.Generation() ? m_list.Row(m_lastShownRow) : nullptr)
        m_list.View()->scrollToItem(last);
    m_listPace = nullptr;
    pace.reset();
    if (!pass.Journal().Started())
        for (auto folder = made.crbegin(); folder != made.crend(); ++folder)
            if (!QDir().rmdir(*folder)) break;
    const bool english = m_window.IsEnglish();
    // A stop says where it stopped; the rows after it are as they were.
    const bool stopped = (m_window.StopRequested() || pass.Journal().Failed()) && m_tally.handled < count;
    m_status.rowPane->setText(m_tally.Summary(mode == Mode::Preview, english));
    m_status.namePane->setText(stopped ? StoppedAtText(m_tally.handled, count, english)
                                       : Text(mode == Mode::Preview ? Msg::PreviewComplete : Msg::Ready));
    // The bar ends where the pass ended: full, or at the row a stop came before.
    m_status.progress->setValue(static_cast<int>(m_tally.handled));
    // The rows stay as they are: the files are there, but the system could not confirm that
    // they reached the disk.
    if (!flushed) Dialogs::Message(m_window.DialogParent(), qt_error_string(pass.FlushError()), Dialogs::Icon::Error);
    // The books filed before the journal failed are recorded; the row it could not record and
    // the rows after it are as they were.
    if (pass.Journal().Failed())
        Dialogs::Message(m_window.DialogParent(),
                         Message(Msg::PassStoppedNoJournal, m_window.IsEnglish(),
                                 FaultText(pass.Journal().Error(), m_window.IsEnglish())),
                         Dialogs::Icon::Warning);
}

bool PassRunner::AskToMake(const QString& folder) const
{
    const bool english = m_window.IsEnglish();
    Dialogs::Request request;
    request.text = Message(Msg::OutputDirMakeQuestion, english, folder);
    request.icon = Dialogs::Icon::Information;
    request.buttons = {{Message(Msg::MakeButton, english), Dialogs::kYes},
                       {Message(Msg::CancelButton, english), Dialogs::kNo}};
    return Dialogs::Task(m_window.DialogParent(), request) == Dialogs::kYes;
}

void PassRunner::ClearResult()
{
    m_status.rowPane->clear();
    m_status.namePane->clear();
    m_status.progress->setValue(0);
}

void PassRunner::OutputDirChosen(const QString& outputDir)
{
    if (m_pass) m_pass->SetOutputDir(outputDir);
}

void PassRunner::ShowRowResult(int row, const RowResult& result, quint64 generation)
{
    m_tally.Add(result.outcome, result.clash);
    if (generation != m_list.Generation()) return;  // the row went away while the book was filed
    QTreeWidgetItem* item = m_list.Row(row);
    if (!item) return;
    // The row's image, status, output and their roles change as one: the views and the list's
    // listeners hear of the row once, not once for each cell and role written.
    QAbstractItemModel* model = m_list.View()->model();
    {
        const QSignalBlocker quiet(model);
        WriteRowResult(item, result);
    }
    emit model->dataChanged(model->index(row, FileList::SourceColumn), model->index(row, FileList::OutputColumn));
    m_lastShownRow = row;
    if (!EventPump::Due()) return;
    // Progress and the panes follow the row reached whenever events are let in; the texts first,
    // so that the repaint shows them. A progress bar repaints the window at once when its value
    // changes; held back here, it is painted with the rest below, so the window is painted once
    // per interval instead of twice.
    m_status.progress->setUpdatesEnabled(false);
    m_status.progress->setValue(row);
    m_status.progress->setUpdatesEnabled(true);
    m_status.rowPane->setText(QStringLiteral("%1/%2").arg(row).arg(m_list.Count()));
    m_status.namePane->setText(SourceFileName(item->text(FileList::SourceColumn)));
    // The list is painted at a pace of its own (see ListPace.h), with the row reached in view.
    m_listPace->LetIn([this, item] { m_list.View()->scrollToItem(item); });
}

void PassRunner::WriteRowResult(QTreeWidgetItem* item, const RowResult& result) const
{
    if (result.displaySet) item->setText(FileList::OutputColumn, result.display);
    if (result.outcome == Outcome::None) return;
    const QString& status = result.status;
    // A previewed row shows the outcome the pass would have, by the pass's own images; its text
    // begins with the preview's mark, so that it is never taken for a filed one.
    item->setText(FileList::StatusColumn, m_mode == Mode::Preview ? Text(Msg::PreviewMark) + status : status);
    FileList::SetImage(item,
                       result.outcome == Outcome::Done               ? ImageList::kDone
                           : result.outcome == Outcome::TargetExists ? ImageList::kExists
                                                                     : ImageList::kFailed);
    // What an undo of this pass looks for: only a book this pass really filed.
    // (A row of a long pass costs little: roles and tips are written only where they change.)
    const bool filed = m_mode == Mode::File && result.outcome == Outcome::Done && m_pass;
    if (filed)
        FileList::SetFiledAt(item, result.target, QFileInfo(m_pass->Journal().Path()).fileName());
    else
        FileList::ForgetFiled(item);
    // Why a row failed, in the words varnok-cli prints: the system's, the pass's or the reader's.
    const QString why = result.outcome != Outcome::Done ? result.detail : QString();
    if (!why.isEmpty() || !item->toolTip(FileList::StatusColumn).isEmpty())
        item->setToolTip(FileList::StatusColumn, why);
}
