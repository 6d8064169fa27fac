// Closing the main window: a running pass stops after its row, and an open splash screen does
// not keep the program alive.

#include "AppTestSupport.h"

#include "app/Controls.h"
#include "app/Splash.h"

#include <QDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

class ClosingTest : public QObject {
    Q_OBJECT

private slots:
    void closingTheWindowStopsThePass();
    void openSplashDoesNotKeepProgramAlive();
};

void ClosingTest::closingTheWindowStopsThePass()
{
    AppTestEnv env;
    const QString out = env.MakeDir(QStringLiteral("out"));
    env.StoreOutputDir(out);
    for (int i = 0; i < 3; ++i)
        env.MakeBook(QStringLiteral("in/%1.epub").arg(i), Book(QStringLiteral("T%1").arg(i), QStringLiteral("A")));
    auto form = StartWindow({env.Root() + QStringLiteral("/in")});
    form->show();
    QTimer::singleShot(0, form.get(), [&] { form->close(); });
    form->RzToolButton1->click();
    QCOMPARE(RowStatus(*form, 0), QStringLiteral("Ok"));
    QCOMPARE(RowStatus(*form, 1), QString());
    QCOMPARE(QDir(out + QStringLiteral("/A")).entryList(QDir::Files).size(), 1);
}

void ClosingTest::openSplashDoesNotKeepProgramAlive()
{
    AppTestEnv env;
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    TSplash splash;
    auto form = StartWindow({}, &splash);
    form->show();
    splash.show();  // as during a long search
    // The event loop ends by itself when closing the main window ends the program; otherwise
    // the fallback ends it with another code.
    QTimer fallback;
    fallback.setSingleShot(true);
    connect(&fallback, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    fallback.start(5000);
    QTimer::singleShot(0, form.get(), [&] { form->close(); });
    QCOMPARE(QApplication::exec(), 0);
}

QTEST_MAIN(ClosingTest)
#include "ClosingTest.moc"
