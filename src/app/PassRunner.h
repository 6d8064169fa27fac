#pragma once
// The organize pass as the main window runs it: the start button's body, the rows of the file
// list as the pass sees them, and each row's result written back. Rows are filed one after the
// other; events are let in at display rate (EventPump), when the progress bar and the panes show
// the row reached.

#include <QString>
#include <QtGlobal>

class OrganizePass;
class TForm1;
struct RowResult;

class PassRunner {
public:
    enum class Mode {
        File,     // the start button: every book is copied or moved
        Preview,  // the preview button: a dry run; rows show what would happen, the disk stays
    };

    explicit PassRunner(TForm1& form);

    bool Running() const { return m_running; }

    // Files every row into the folder the output box shows, or previews that.
    void Start(Mode mode);
    // A folder chosen in the folder dialog: the rows still to come of a running pass go there.
    void OutputDirChosen(const QString& outputDir);

private:
    class ListHost;

    void ShowRowResult(int row, const RowResult& result, quint64 generation);

    TForm1& m_form;
    bool m_running = false;
    Mode m_mode = Mode::File;
    OrganizePass* m_pass = nullptr;  // while a pass runs
};
