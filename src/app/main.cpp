// The entry sequence: the elevated-action check before anything else, then the splash window,
// the main window, and the event loop.

#include "VarnokVersion.h"
#include "app/ImageList.h"
#include "app/MainWindow.h"
#include "app/RunningWindow.h"
#include "app/Splash.h"
#include "app/TerminationSignals.h"
#include "epub/LocalTimeZone.h"
#include "organize/fs/NativePath.h"
#include "shell/RunElevatedSupport.h"
#include "settings/LanguageFile.h"
#include "shell/ShellMenus.h"

#include <QApplication>
#include <QString>

#include <cstdio>
#include <cstring>

namespace {

QString UsageText(bool english)
{
    if (english)
        return QStringLiteral("Usage: varnok [FOLDER | BOOK]...\n"
                              "Opens the Varnok window, which files books into a collection folder: EPUB, PDF,\n"
                              "MOBI/AZW/PRC, AZW3, FB2 (also .fb2.zip), CBZ and CBR, each under its own extension. A\n"
                              "FOLDER is searched for books and a BOOK is listed. When a Varnok window is open\n"
                              "already, it takes them, and no second window opens ('varnok-cli send PATH' does the\n"
                              "same).\n"
                              "\n"
                              "Options:\n"
                              "  -h, --help   this help\n"
                              "  --version    the program's name and version\n"
                              "Qt's own options (for example -platform) are taken as well.\n"
                              "\n"
                              "The same work without a window: varnok-cli (see 'varnok-cli --help').\n");
    return QStringLiteral("Használat: varnok [MAPPA | KÖNYV]...\n"
                          "Megnyitja a Varnok ablakát, amely könyveket rendez egy gyűjteménymappába: EPUB, PDF,\n"
                          "MOBI/AZW/PRC, AZW3, FB2 (.fb2.zip is), CBZ és CBR fájlokat, mindet a saját\n"
                          "kiterjesztésével. A MAPPA könyveit megkeresi, a KÖNYV-et a listára teszi. Ha egy Varnok\n"
                          "ablak már nyitva van, az veszi át őket, és nem nyílik második ablak (ahogy a\n"
                          "'varnok-cli send ÚTVONAL' esetén is).\n"
                          "\n"
                          "Kapcsolók:\n"
                          "  -h, --help   ez a súgó\n"
                          "  --version    a program neve és verziója\n"
                          "A Qt saját kapcsolóit (például -platform) is elfogadja.\n"
                          "\n"
                          "Ugyanez ablak nélkül: varnok-cli (lásd 'varnok-cli --help').\n");
}

}  // namespace

int main(int argc, char** argv)
{
    PinLocalTimeZone();  // a pass opens many books; before any thread starts
    // A copy started to run an elevated action ends inside this call.
    OnElevateProc = ShellMenuAction;
    CheckElevatedStart(argc, argv);

    // Answered without a window, so that they need no display. Only the first argument counts.
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("varnok %s\n", kVarnokVersion);
        return 0;
    }
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        const QCoreApplication core(argc, argv);  // for the program's folder, where eng.lng lies
        const QByteArray help = UsageText(LanguageFilePresent(LanguageFilePath())).toUtf8();
        std::fwrite(help.constData(), 1, static_cast<size_t>(help.size()), stdout);
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Varnok"));
    QApplication::setDesktopFileName(QStringLiteral("varnok"));
    QApplication::setWindowIcon(ImageList::AppIcon());

    // A window already open takes the books (a file manager's entry clicked again): no second one.
    const QStringList paths = NativeArguments(argc, argv);
    if (HandToRunningWindow(paths)) return 0;

    // The start-up splash stays, hidden, until the program ends.
    TSplash splash(nullptr);
    splash.ShowNow();

    int code = 0;
    {
        TForm1 form(&splash);
        const bool run = form.FormCreate(paths);
        splash.hide();
        // Being told to end (logout, kill) closes the window like its close box does; the
        // shutdown below then saves as usual. A pass stops after its current book.
        TerminationSignals termination([&form] {
            form.close();
            QCoreApplication::quit();
        });
        if (run) {
            form.show();
            code = QApplication::exec();
        }
        form.FormDestroy();
    }
    return code;
}
