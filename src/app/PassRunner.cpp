#include "app/PassRunner.h"

#include "app/Dialogs.h"
#include "app/EventPump.h"
#include "app/FileList.h"
#include "app/ImageList.h"
#include "organize/OrganizePass.h"
#include "settings/OutputFolder.h"

#include <QLabel>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTreeWidget>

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
        return item->text(0);
    }

    OrganizeOptions Options() const override { return m_runner.m_window.CurrentOptions(); }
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
        Dialogs::Message(m_window.DialogParent(), Text(Msg::OutputDirNotSelected));
        return;
    }
    // The pass files into the folder the output box shows: a folder typed or taken from the
    // favourites counts from now on, and one that does not exist receives nothing.
    const QString typed = m_window.ShownOutputFolder();
    const std::optional<QString> shown = OutputDirForPass(typed);
    if (!shown) {
        Dialogs::Message(m_window.DialogParent(), typed.isEmpty() ? Text(Msg::OutputDirNotSelected)
                                                  : Message(Msg::OutputDirMissing, m_window.IsEnglish(), typed));
        return;
    }
    if (*shown != m_window.OutputDir()) m_window.SetOutputDir(*shown);

    m_running = true;
    m_mode = mode;
    auto done = qScopeGuard([this] { m_running = false; });
    const int count = m_list.Count();
    if (count > 0) m_status.progress->setMaximum(count);
    ListHost host(*this, m_list.Generation());
    OrganizePass pass(m_window.OutputDir(), m_window.IsEnglish());
    pass.SetDryRun(mode == Mode::Preview);
    m_pass = &pass;
    auto forget = qScopeGuard([this] { m_pass = nullptr; });
    const bool flushed = pass.Run(host);
    m_status.rowPane->setText(QString());
    m_status.namePane->setText(Text(mode == Mode::Preview ? Msg::PreviewComplete : Msg::Ready));
    m_status.progress->setValue(0);
    // The rows stay as they are: the files are there, but the system could not confirm that
    // they reached the disk.
    if (!flushed) Dialogs::Message(m_window.DialogParent(), qt_error_string(pass.FlushError()), Dialogs::Icon::Error);
    // The books are filed; only taking them back later is not possible.
    if (pass.Journal().Failed())
        Dialogs::Message(m_window.DialogParent(), Message(Msg::PassCannotBeUndone, m_window.IsEnglish(),
                                 FaultText(pass.Journal().Error(), m_window.IsEnglish())),
                         Dialogs::Icon::Warning);
}

void PassRunner::OutputDirChosen(const QString& outputDir)
{
    if (m_pass) m_pass->SetOutputDir(outputDir);
}

void PassRunner::ShowRowResult(int row, const RowResult& result, quint64 generation)
{
    if (generation != m_list.Generation()) return;  // the row went away while the book was filed
    QTreeWidgetItem* item = m_list.Row(row);
    if (!item) return;
    if (result.displaySet) item->setText(2, result.display);
    if (result.outcome != Outcome::None && m_mode == Mode::Preview) {
        // A previewed row must never be taken for a filed one: its own mark and image.
        item->setText(1, Text(Msg::PreviewMark) + result.status);
        FileList::SetImage(item, ImageList::kPreviewed);
    } else if (result.outcome != Outcome::None) {
        item->setText(1, result.status);
        FileList::SetImage(item, result.outcome == Outcome::Done ? ImageList::kDone : ImageList::kFailed);
    }
    if (!EventPump::Due()) return;
    // Progress, the row in view and the panes follow the row reached whenever the window is
    // repainted; the texts first, so that the repaint shows them. A progress bar repaints the
    // window at once when its value changes; held back here, it is painted with the rest below,
    // so the window is painted once per interval instead of twice.
    m_status.progress->setUpdatesEnabled(false);
    m_status.progress->setValue(row);
    m_status.progress->setUpdatesEnabled(true);
    m_list.View()->scrollToItem(item);
    m_status.rowPane->setText(QStringLiteral("%1/%2").arg(row).arg(m_list.Count()));
    m_status.namePane->setText(SourceFileName(item->text(0)));
    EventPump::LetIn();
}
