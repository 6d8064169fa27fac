// Takes the README picture: the real main window, started with a generated sample library on its
// command line, after an organize run. Run under a display (scripts/screenshot.sh uses Xvfb):
//   varnok_screenshot OUTPUT.png [FOLDER-WITH-eng.lng]
// Everything it writes goes to a temporary folder; the user's configuration is never touched.

#include "EpubBuilder.h"
#include "app/Controls.h"
#include "app/Dialogs.h"
#include "app/MainWindow.h"
#include "app/Splash.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <cstdio>

namespace {

void WriteLibrary(const QString& root)
{
    struct Sample {
        const char* file;
        const char* title;
        const char* creator;
        const char* language;
        const char* series;
    };
    const Sample samples[] = {
        {"Austen/pride.epub", "Pride and Prejudice", "Jane Austen", "en", ""},
        {"Austen/emma.epub", "Emma", "Jane Austen", "en", ""},
        {"downloads/moby-dick.epub", "Moby-Dick", "Herman Melville", "en", ""},
        {"downloads/egri.epub", "Egri csillagok", "Gárdonyi Géza", "hu", ""},
        {"downloads/foundation.epub", "Foundation", "Isaac Asimov", "en", "Foundation"},
        {"downloads/old/kokoro.epub", "Kokoro", "Natsume Soseki", "en", ""},
        {"downloads/old/war-and-peace.epub", "War and Peace", "Leo Tolstoy", "en", ""},
    };
    for (const Sample& sample : samples) {
        const QString path = root + QLatin1Char('/') + QString::fromUtf8(sample.file);
        QDir().mkpath(QFileInfo(path).absolutePath());
        fixtures::BookSpec spec;
        spec.title = QString::fromUtf8(sample.title);
        spec.creator = QString::fromUtf8(sample.creator);
        spec.language = QString::fromUtf8(sample.language);
        spec.series = QString::fromUtf8(sample.series);
        fixtures::WriteBook(path, spec);
    }
    QFile broken(root + QStringLiteral("/downloads/damaged.epub"));
    if (broken.open(QIODevice::WriteOnly)) broken.write("this is no zip archive");
    // A second copy of a book: it finds the first at its target.
    QFile::copy(root + QStringLiteral("/Austen/emma.epub"), root + QStringLiteral("/downloads/emma (1).epub"));
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir work;
    if (!work.isValid()) return 1;
    const QString config = work.path() + QStringLiteral("/config");
    const QString output = work.path() + QStringLiteral("/Collection");
    const QString library = work.path() + QStringLiteral("/Library");
    QDir().mkpath(config + QStringLiteral("/Varnok"));
    QDir().mkpath(work.path() + QStringLiteral("/runtime"));
    QFile::setPermissions(work.path() + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(work.path() + QStringLiteral("/runtime")));
    qputenv("XDG_STATE_HOME", QFile::encodeName(work.path() + QStringLiteral("/state")));

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Varnok"));
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: varnok_screenshot OUTPUT.png [FOLDER-WITH-eng.lng]\n");
        return 2;
    }
    TForm1::SetProgramDirForTesting(args.size() > 2 ? args[2] : work.path());
    // No dialog is expected; should one come, the driver stops instead of waiting for a click.
    Dialogs::BeginScript();

    WriteLibrary(library);
    QFile settings(config + QStringLiteral("/Varnok/varnok.ini"));
    if (!settings.open(QIODevice::WriteOnly)) return 1;
    settings.write("[kimeneti_mappa]\r\nDirectory=" + output.toUtf8() + "\r\n");
    settings.close();

    TSplash splash;
    TForm1 form(&splash);
    if (!form.FormCreate({library})) return 1;
    form.chksorozat->setChecked(true);
    form.show();
    form.move(0, 0);

    int status = 1;
    QTimer::singleShot(300, &form, [&] {
        form.RzToolButton1->click();
        form.RzListView1->setCurrentItem(form.RzListView1->topLevelItem(0));
        // The "Ready" pane blinks: the picture is taken while its text shows.
        auto* timer = new QTimer(&form);
        timer->setInterval(50);
        QObject::connect(timer, &QTimer::timeout, &form, [&, timer] {
            auto* pane = static_cast<BlinkingPane*>(form.RzStatusPane2);
            if (!pane->TextShown()) return;
            timer->stop();
            status = form.grab().save(args[1]) ? 0 : 1;
            form.close();
            QApplication::quit();
        });
        QTimer::singleShot(300, timer, qOverload<>(&QTimer::start));
    });
    QApplication::exec();
    if (!Dialogs::Shown().isEmpty()) std::fprintf(stderr, "varnok_screenshot: a message was shown\n");
    return status;
}
