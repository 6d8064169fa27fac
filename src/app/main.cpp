// The entry sequence: the elevated-action check before anything else, then the splash window,
// the main window, and the event loop.

#include "app/ImageList.h"
#include "app/MainWindow.h"
#include "app/Splash.h"
#include "app/TerminationSignals.h"
#include "epub/LocalTimeZone.h"
#include "organize/NativePath.h"
#include "shell/RunElevatedSupport.h"
#include "shell/ShellMenus.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    PinLocalTimeZone();  // a pass opens many books; before any thread starts
    // A copy started to run an elevated action ends inside this call.
    OnElevateProc = ShellMenuAction;
    CheckElevatedStart(argc, argv);

    // Answered before the application object, so that it needs no display.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("varnok %s\n", VARNOK_VERSION);
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Varnok"));
    QApplication::setDesktopFileName(QStringLiteral("varnok"));
    QApplication::setWindowIcon(ImageList::AppIcon());

    // The start-up splash stays, hidden, until the program ends.
    TSplash splash(nullptr);
    splash.ShowNow();

    int code = 0;
    {
        TForm1 form(&splash);
        const bool run = form.FormCreate(NativeArguments(argc, argv));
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
