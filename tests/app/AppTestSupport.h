#pragma once
// What every GUI test needs: its own configuration, runtime and program folders (set before the
// window looks at them), scripted dialogs, a recorder in place of the file manager, generated
// books, and a started window.

#include "EpubBuilder.h"
#include "app/Dialogs.h"
#include "app/MainWindow.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class QLabel;
class QTreeWidgetItem;

class AppTestEnv {
public:
    AppTestEnv();
    ~AppTestEnv();
    AppTestEnv(const AppTestEnv&) = delete;
    AppTestEnv& operator=(const AppTestEnv&) = delete;

    bool IsValid() const { return m_root.isValid(); }
    QString Root() const { return m_root.path(); }
    QString ConfigHome() const { return m_root.path() + QStringLiteral("/config"); }
    QString RuntimeDir() const { return m_root.path() + QStringLiteral("/runtime"); }
    // Where the pass journals go.
    QString StateHome() const { return m_root.path() + QStringLiteral("/state"); }
    // Where eng.lng is looked for.
    QString ProgramDir() const { return m_root.path() + QStringLiteral("/program"); }
    // The data folder the window will use.
    QString DataDir() const { return ConfigHome() + QStringLiteral("/Varnok/"); }

    // A folder below the root (parents made); returns its full path without a final "/".
    QString MakeDir(const QString& relative) const;
    // A generated book below the root; returns its full path.
    QString MakeBook(const QString& relative, const fixtures::BookSpec& spec = {}) const;
    // A file with the given bytes below the root; returns its full path.
    QString MakeFile(const QString& relative, const QByteArray& content = {}) const;
    // An empty eng.lng beside the program, which switches the window to English; false when it
    // cannot be written.
    bool WriteEnglishLanguageFile() const;

    // varnok.ini in the data folder naming outputDir.
    void StoreOutputDir(const QString& outputDir) const;
    QByteArray SettingsFileContent() const;

    // The paths handed to the file manager since the start.
    QStringList shownInFileManager;

private:
    QTemporaryDir m_root;
};

// What a file holds; empty when it cannot be read.
QByteArray Bytes(const QString& path);

// The metadata of a generated book with this title and author.
fixtures::BookSpec Book(const QString& title, const QString& creator);

// A window that has run its start-up with arguments.
std::unique_ptr<TForm1> StartWindow(const QStringList& arguments = {}, TSplash* splash = nullptr);

// The rows of the file list, column by column.
QStringList RowPaths(const TForm1& form);
QString RowStatus(const TForm1& form, int row);
QString RowOutput(const TForm1& form, int row);
int RowImage(const TForm1& form, int row);
// Makes row the current row, alone selected; -1 selects none.
void SelectRow(TForm1& form, int row);

// Requests of one kind among those shown.
QList<Dialogs::Request> OfKind(const QList<Dialogs::Request>& shown, Dialogs::Kind kind);

// What a label puts on the screen: its text as such, or what remains of it once rendered as markup.
QString DisplayedText(const QLabel* label);

// Drops urls of paths on the file list the way a file manager does and waits until the drop
// has been handled.
void DropOnList(TForm1& form, const QStringList& paths);
