/*
 * Gives each GUI test an isolated environment and helpers for driving the main window. The
 * constructor creates configuration, runtime and program folders inside a temporary root, points
 * the XDG variables and the window's program folder at them, scripts the dialogs, lets events
 * through after every item and swaps the show-in-folder hook for a recorder; the destructor undoes
 * these steps in reverse order. The environment must exist before StartWindow, because the window
 * reads these locations at start-up. The Make helpers build fixtures below the root, creating
 * parent folders first. The free helpers read list columns, select rows, filter recorded dialog
 * requests and simulate drag-and-drop onto the list viewport.
 */
#include "AppTestSupport.h"

#include "app/EventPump.h"
#include "app/ShowFileInFolder.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QTreeWidget>
#include <QUrl>

#include "app/Controls.h"

AppTestEnv::AppTestEnv()
{
    QDir().mkpath(ConfigHome());
    QDir().mkpath(RuntimeDir());
    // The XDG base-directory rules expect the runtime directory to be reachable by its owner only,
    // and Qt warns about any other permissions.
    QFile::setPermissions(RuntimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir().mkpath(ProgramDir());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(ConfigHome()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(RuntimeDir()));
    qputenv("XDG_STATE_HOME", QFile::encodeName(StateHome()));
    TForm1::SetProgramDirForTesting(ProgramDir());
    Dialogs::BeginScript();
    // The tests follow searches and passes item by item: events are let in after every one.
    EventPump::SetIntervalForTesting(0);
    // The recorder captures this, so it is reset in the destructor before the environment goes
    // away; returning true reports every show as successful.
    SetShowFileInFolderFunction([this](const QString& path) {
        shownInFileManager.append(path);
        return true;
    });
}

AppTestEnv::~AppTestEnv()
{
    SetShowFileInFolderFunction({});
    Dialogs::EndScript();
    EventPump::SetIntervalForTesting(-1);
    TForm1::SetProgramDirForTesting({});
}

QString AppTestEnv::MakeDir(const QString& relative) const
{
    // The result has no trailing separator: "out" becomes Root() + "/out".
    const QString path = Root() + QLatin1Char('/') + relative;
    QDir().mkpath(path);
    return path;
}

QString AppTestEnv::MakeBook(const QString& relative, const fixtures::BookSpec& spec) const
{
    const QString path = Root() + QLatin1Char('/') + relative;
    // The parent folder is created first, so "in/0.epub" creates Root()/in before the book is
    // written there.
    QDir().mkpath(QFileInfo(path).absolutePath());
    fixtures::WriteBook(path, spec);
    return path;
}

QString AppTestEnv::MakeFile(const QString& relative, const QByteArray& content) const
{
    const QString path = Root() + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // If the file cannot be opened, nothing is written, but the path is still returned.
    if (file.open(QIODevice::WriteOnly)) file.write(content);
    return path;
}

bool AppTestEnv::WriteEnglishLanguageFile() const
{
    QFile language(ProgramDir() + QStringLiteral("/eng.lng"));
    // Opening write-only creates or truncates an empty file, and whether it opened is the result.
    return language.open(QIODevice::WriteOnly);
}

void AppTestEnv::StoreOutputDir(const QString& outputDir) const
{
    QDir().mkpath(DataDir());
    // DataDir() already ends in "/", so the file name is appended directly; any earlier content is
    // replaced.
    QFile file(DataDir() + QStringLiteral("varnok.ini"));
    if (file.open(QIODevice::WriteOnly)) file.write("[kimeneti_mappa]\r\nDirectory=" + outputDir.toUtf8() + "\r\n");
}

QByteArray AppTestEnv::SettingsFileContent() const
{
    return Bytes(DataDir() + QStringLiteral("varnok.ini"));
}

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    // An unreadable file and an empty file both give an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

fixtures::BookSpec Book(const QString& title, const QString& creator)
{
    fixtures::BookSpec spec;
    spec.title = title;
    spec.creator = creator;
    return spec;
}

std::unique_ptr<TForm1> StartWindow(const QStringList& arguments, TSplash* splash)
{
    auto form = std::make_unique<TForm1>(splash);
    form->FormCreate(arguments);
    return form;
}

QStringList RowPaths(const TForm1& form)
{
    QStringList paths;
    // Column 0 holds the path, 1 the status and 2 the output; the row helpers below expect row to
    // be a valid top-level index.
    for (int i = 0; i < form.RzListView1->topLevelItemCount(); ++i)
        paths.append(form.RzListView1->topLevelItem(i)->text(0));
    return paths;
}

QString RowStatus(const TForm1& form, int row)
{
    return form.RzListView1->topLevelItem(row)->text(1);
}

QString RowOutput(const TForm1& form, int row)
{
    return form.RzListView1->topLevelItem(row)->text(2);
}

int RowImage(const TForm1& form, int row)
{
    return form.RzListView1->topLevelItem(row)->data(0, TForm1::kImageIndexRole).toInt();
}

void SelectRow(TForm1& form, int row)
{
    // The selection is cleared first, so the given row ends up as the only selected one, and -1
    // leaves nothing selected.
    form.RzListView1->clearSelection();
    if (row < 0) return;
    QTreeWidgetItem* item = form.RzListView1->topLevelItem(row);
    form.RzListView1->setCurrentItem(item);
    item->setSelected(true);
}

QList<Dialogs::Request> OfKind(const QList<Dialogs::Request>& shown, Dialogs::Kind kind)
{
    QList<Dialogs::Request> result;
    for (const Dialogs::Request& request : shown)
        if (request.kind == kind) result.append(request);
    return result;
}

QString DisplayedText(const QLabel* label)
{
    // With AutoText, this uses the same Qt::mightBeRichText test that QLabel applies, so markup is
    // detected as the label itself would detect it.
    const bool rich = label->textFormat() == Qt::RichText ||
        (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    if (!rich) return label->text();
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

void DropOnList(TForm1& form, const QStringList& paths)
{
    QWidget* viewport = form.RzListView1->viewport();
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& path : paths) urls.append(QUrl::fromLocalFile(path));
    mime.setUrls(urls);
    // The centre of the viewport is used so that the drop lands inside the list.
    const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
    // The spy is attached before any event is sent, so a Dropped signal emitted during the drop is
    // not missed.
    QSignalSpy handled(form.JvDragDrop1, &DropTarget::Dropped);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    // A failing QVERIFY here returns from this helper only, not from the test that called it.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    QVERIFY(drop.isAccepted());
    // wait runs the event loop for up to five seconds, which lets handling that was deferred from
    // the drop finish.
    QVERIFY(handled.wait(5000));
}
