// The empty-folder cleanup of the output folder and its confirmation.

#include "AppTestSupport.h"
#include "WindowTests.h"

#include "app/Controls.h"

#include <QTest>
#include <QToolButton>

// Checks that the empty-folder cleanup asks for confirmation in a task dialog and removes folders
// only when its removing answer is given.
class CleanupTest : public QObject {
    Q_OBJECT

private slots:
    void cleanupConfirmation_data();
    void cleanupConfirmation();
};

void CleanupTest::cleanupConfirmation_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("removes");
    QTest::newRow("Törlés") << 6 << true;
    QTest::newRow("Mégse") << 7 << false;
    // Closing the dialog without choosing must behave like declining.
    QTest::newRow("closed without a choice") << int(Dialogs::kClosed) << false;
}

void CleanupTest::cleanupConfirmation()
{
    QFETCH(int, answer);
    QFETCH(bool, removes);
    AppTestEnv env;
    const QString out = env.MakeDir(QStringLiteral("out"));
    env.StoreOutputDir(out);
    // Three folders are empty here: out/empty/deeper, then out/empty once it is emptied, and
    // out/kept/empty. Folder kept stays because it holds book.epub, which gives the count "3 üres
    // mappa törölve".
    env.MakeDir(QStringLiteral("out/empty/deeper"));
    env.MakeFile(QStringLiteral("out/kept/book.epub"), "x");
    env.MakeDir(QStringLiteral("out/kept/empty"));
    auto form = StartWindow();

    // The answer is queued before the click so that the scripted dialog finds it when the click
    // shows the dialog.
    Dialogs::QueueTaskAnswer(answer);
    form->RzToolButton4->click();
    const QList<Dialogs::Request> shown = Dialogs::TakeShown();
    QCOMPARE(shown[0].kind, Dialogs::Kind::Task);
    QCOMPARE(shown[0].instruction, QStringLiteral("Törlés jováhagyása"));
    QCOMPARE(shown[0].text,
             QStringLiteral("Törlöd az üres könyvtárakat ebböl a mappábol ") + out + QStringLiteral("/"));
    QCOMPARE(shown[0].icon, Dialogs::Icon::Information);
    QCOMPARE(shown[0].buttons.size(), 2);
    QCOMPARE(shown[0].buttons[0].text, QStringLiteral("Törlés"));
    QCOMPARE(shown[0].buttons[0].result, Dialogs::kYes);
    QCOMPARE(shown[0].buttons[1].text, QStringLiteral("Mégse"));
    QCOMPARE(shown[0].buttons[1].result, Dialogs::kNo);

    QCOMPARE(QFileInfo::exists(out + QStringLiteral("/empty")), !removes);
    QCOMPARE(QFileInfo::exists(out + QStringLiteral("/kept/empty")), !removes);
    QVERIFY(QFileInfo(out + QStringLiteral("/kept/book.epub")).isFile());
    // Only a removal is followed by a second request, the "Kész" message.
    QCOMPARE(shown.size(), removes ? 2 : 1);
    if (removes) QCOMPARE(shown[1].text, QStringLiteral("Kész"));
    // The status bar counts what went; a declined cleanup leaves it alone.
    QCOMPARE(form->RzStatusPane1->text(), removes ? QStringLiteral("3 üres mappa törölve") : QString());
    QCOMPARE(form->RzStatusPane2->text(), removes ? QStringLiteral("Kész") : QString());
}

VARNOK_WINDOW_TEST(CleanupTest)
#include "CleanupTest.moc"
