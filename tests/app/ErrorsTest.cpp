// Errors reach the user and the window goes on: the error guard around an action, and the
// reader's own error reports.

#include "AppTestSupport.h"
#include "WindowTests.h"

#include "app/Controls.h"
#include "epub/MetadataErrorHook.h"

#include <QTest>
#include <QToolButton>

class ErrorsTest : public QObject {
    Q_OBJECT

private slots:
    void guardShowsErrorsAndGoesOn();
    void readerErrorsGoToMessageBox();
};

void ErrorsTest::guardShowsErrorsAndGoesOn()
{
    AppTestEnv env;
    const QString out = env.MakeDir(QStringLiteral("out"));
    env.StoreOutputDir(out);
    env.MakeDir(QStringLiteral("out/empty"));
    auto form = StartWindow();

    // An empty or relative folder field is refused before anything is removed; the error is
    // shown and the window goes on.
    for (const QString& text : {QString(), QStringLiteral("out")}) {
        form->JvDirectoryEdit1->SetText(text);
        Dialogs::QueueTaskAnswer(Dialogs::kYes);
        form->RzToolButton4->click();
        const QList<Dialogs::Request> shown = Dialogs::TakeShown();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[1].kind, Dialogs::Kind::Message);
        QCOMPARE(shown[1].icon, Dialogs::Icon::Error);
        QVERIFY(!shown[1].text.isEmpty());
        QVERIFY(QFileInfo(out + QStringLiteral("/empty")).isDir());
    }
    form->JvDirectoryEdit1->SetText(out);
    Dialogs::QueueTaskAnswer(Dialogs::kYes);
    form->RzToolButton4->click();
    QCOMPARE(Dialogs::TakeShown().value(1).text, QStringLiteral("Kész"));
}

void ErrorsTest::readerErrorsGoToMessageBox()
{
    AppTestEnv env;
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    auto form = StartWindow();
    ReportMetadataError(QStringLiteral("broken metadata"));
    const QList<Dialogs::Request> shown = Dialogs::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, QStringLiteral("Hiba\r\nbroken metadata"));
}

VARNOK_WINDOW_TEST(ErrorsTest)
#include "ErrorsTest.moc"
