// Drives the real main window for bench/window.sh. Run under a display (Xvfb):
//   varnok_bench_window list-command-line FOLDER   start-up with FOLDER as the argument
//   varnok_bench_window list-drop FOLDER           FOLDER dropped on the shown window
//   varnok_bench_window list-fill FOLDER           FOLDER dropped, then until the title, author,
//                                                  language and series columns are filled; adds
//                                                  "fill_seconds=F" (from the drop) to the line
//   varnok_bench_window fill-latency FOLDER        FOLDER dropped, then wheel turns and clicks
//                                                  while the columns fill and once they are
//                                                  filled, timed (see FillLatency.h); prints its
//                                                  own line
//   varnok_bench_window organize FOLDER OUTPUT     FOLDER dropped, then a copy pass into OUTPUT
//                                                  with the levels language, author and series
//   varnok_bench_window press-start FOLDER OUTPUT  FOLDER dropped; the start (or preview) button
//   varnok_bench_window press-preview FOLDER OUTPUT  waits for a press through the X server: the
//                                                  driver prints "ready window=W x=X y=Y" (the
//                                                  button's centre in the window W), a script
//                                                  presses it there (xdotool), and the time runs
//                                                  from the press reaching the program to the
//                                                  pass's last book.
// Prints "seconds=S cpu_seconds=C rows=N rss_mb=M peak_rss_mb=P" for the timed step. The configuration goes
// to a temporary folder; the user's is never touched.

#include "FillLatency.h"
#include "app/Controls.h"
#include "app/Dialogs.h"
#include "app/EventPump.h"
#include "app/ListPace.h"
#include "app/MainWindow.h"
#include "app/Splash.h"
#include "epub/LocalTimeZone.h"

#include <QApplication>
#include <QCheckBox>
#include <QTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>
#include <QToolButton>
#include <QTreeWidget>
#include <cstdio>
#include <sys/resource.h>

namespace {

// A line of /proc/self/status, in MB.
double StatusMb(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith(key)) continue;
        return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// User and system time of the process so far, in seconds.
double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double g_cpuAtStart = 0;

// Notes when the mouse press reaches the button, before Qt handles it.
class PressClock : public QObject {
public:
    PressClock(QWidget* button, QElapsedTimer& timer) : m_button(button), m_timer(timer) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_button && event->type() == QEvent::MouseButtonPress && !m_timer.isValid()) {
            g_cpuAtStart = CpuSeconds();
            m_timer.start();
        }
        return false;
    }

private:
    QWidget* m_button;
    QElapsedTimer& m_timer;
};

void Report(double seconds, int rows)
{
    std::printf("seconds=%.3f cpu_seconds=%.3f rows=%d rss_mb=%.0f peak_rss_mb=%.0f\n", seconds,
                CpuSeconds() - g_cpuAtStart, rows, StatusMb("VmRSS:"), StatusMb("VmHWM:"));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    PinLocalTimeZone();  // as the program's own main() does, before any thread starts
    QTemporaryDir work;
    if (!work.isValid()) return 1;
    const QString config = work.path() + QStringLiteral("/config");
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
    const QString mode = args.value(1);
    const QString folder = QDir(args.value(2)).absolutePath();
    QString output = args.value(3);
    if (args.size() < 3 ||
        (mode != QLatin1String("list-command-line") && mode != QLatin1String("list-drop") &&
         mode != QLatin1String("list-fill") && mode != QLatin1String("fill-latency") && output.isEmpty())) {
        std::fprintf(stderr,
                     "usage: varnok_bench_window list-command-line|list-drop|list-fill|fill-latency FOLDER\n"
                     "       varnok_bench_window organize|press-start|press-preview FOLDER OUTPUT\n");
        return 2;
    }
    if (output.isEmpty()) output = work.path() + QStringLiteral("/out");
    TForm1::SetProgramDirForTesting(work.path());  // no eng.lng: Hungarian
    // No dialog is expected; should one come, the driver stops instead of waiting for a click.
    Dialogs::BeginScript();
    QFile settings(config + QStringLiteral("/Varnok/varnok.ini"));
    if (!settings.open(QIODevice::WriteOnly)) return 1;
    settings.write("[kimeneti_mappa]\r\nDirectory=" + QDir(output).absolutePath().toUtf8() + "\r\n");
    settings.close();

    // VARNOK_BENCH_PUMP_MS: how often events are let in, to see what painting costs.
    if (qEnvironmentVariableIsSet("VARNOK_BENCH_PUMP_MS"))
        EventPump::SetIntervalForTesting(qEnvironmentVariableIntValue("VARNOK_BENCH_PUMP_MS"));
    // VARNOK_BENCH_LIST_MS: how often a pass paints the file list (see ListPace.h).
    if (qEnvironmentVariableIsSet("VARNOK_BENCH_LIST_MS"))
        ListPace::SetIntervalForTesting(qEnvironmentVariableIntValue("VARNOK_BENCH_LIST_MS"));
    TSplash splash;
    TForm1 form(&splash);
    QElapsedTimer timer;
    if (mode == QLatin1String("list-command-line")) {
        splash.ShowNow();
        g_cpuAtStart = CpuSeconds();
        timer.start();
        if (!form.FormCreate({folder})) return 1;
        splash.hide();
        form.show();
        QApplication::processEvents();
        Report(timer.nsecsElapsed() / 1e9, form.RzListView1->topLevelItemCount());
        return 0;
    }

    if (!form.FormCreate({})) return 1;
    splash.hide();
    form.show();
    for (int wait = 0; wait < 500 && !(form.windowHandle() && form.windowHandle()->isExposed()); ++wait) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
    g_cpuAtStart = CpuSeconds();
    timer.start();
    form.JvDragDrop1Drop({folder});
    QApplication::processEvents();
    const double listed = timer.nsecsElapsed() / 1e9;
    if (mode == QLatin1String("list-drop")) {
        Report(listed, form.RzListView1->topLevelItemCount());
        return 0;
    }
    if (mode == QLatin1String("fill-latency")) return RunFillLatency(form, 3.0);
    if (mode == QLatin1String("list-fill")) {
        // The columns fill while the window goes on as usual: events are let in as an idle
        // window would, until nothing is left to read.
        while (form.MetaColumnsFilling()) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        QApplication::processEvents();
        std::printf("fill_seconds=%.3f ", timer.nsecsElapsed() / 1e9);
        Report(listed, form.RzListView1->topLevelItemCount());
        return 0;
    }
    form.chknyelv->setChecked(true);
    form.chksorozat->setChecked(true);
    if (mode == QLatin1String("press-start") || mode == QLatin1String("press-preview")) {
        QToolButton* button = mode == QLatin1String("press-start") ? form.RzToolButton1 : form.RzToolButton9;
        QElapsedTimer pressed;
        PressClock clock(button, pressed);
        button->installEventFilter(&clock);
        // Connected after the window's own handler, so this runs once the pass has ended.
        QObject::connect(button, &QToolButton::clicked, &app, [&] {
            if (!pressed.isValid()) return;
            Report(pressed.nsecsElapsed() / 1e9, form.RzListView1->topLevelItemCount());
            QCoreApplication::quit();
        });
        // A press that never comes ends the driver instead of leaving it waiting.
        QTimer::singleShot(120'000, &app, [&] {
            if (!pressed.isValid()) QCoreApplication::exit(3);
        });
        const QPoint centre = button->mapTo(&form, button->rect().center());
        std::printf("ready window=%llu x=%d y=%d\n", static_cast<unsigned long long>(form.winId()), centre.x(),
                    centre.y());
        std::fflush(stdout);
        const int code = QApplication::exec();
        if (code != 0) return code;
    } else if (mode == QLatin1String("organize")) {
        g_cpuAtStart = CpuSeconds();
        timer.start();
        form.RzToolButton1->click();
        QApplication::processEvents();
        Report(timer.nsecsElapsed() / 1e9, form.RzListView1->topLevelItemCount());
    } else {
        return 2;
    }
    int filed = 0;
    for (int row = 0; row < form.RzListView1->topLevelItemCount(); ++row)
        if (form.RzListView1->topLevelItem(row)->text(1).endsWith(QLatin1String("Ok"))) ++filed;
    std::printf("filed=%d\n", filed);
    return Dialogs::Shown().isEmpty() ? 0 : 1;
}
