// What happens to a running pass when the user acts between its rows: stop, clearing the list,
// changed options, another output folder, a second start.

#include "AppTestSupport.h"
#include "WindowTests.h"

#include "app/Controls.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

class PassChangesTest : public QObject {
    Q_OBJECT

private slots:
    void stopTakesEffectBetweenRows();
    void clearingTheListEndsThePass();
    void optionsAreReadForEveryRow();
    void folderChosenDuringPassTakesTheRowsToCome();
    void secondStartDuringPassIsPassedOver();
    void undoAndCleanUpDuringPassArePassedOver();
};

void PassChangesTest::stopTakesEffectBetweenRows()
{
    AppTestEnv env;
    const QString out = env.MakeDir(QStringLiteral("out"));
    env.StoreOutputDir(out);
    for (int i = 0; i < 5; ++i)
        env.MakeBook(QStringLiteral("in/%1.epub").arg(i), Book(QStringLiteral("T%1").arg(i), QStringLiteral("A")));
    auto form = StartWindow({env.Root() + QStringLiteral("/in")});
    QCOMPARE(form->RzListView1->topLevelItemCount(), 5);

    // The stop button is pressed while the first row is being handled; it takes effect when the
    // pass hands control to the event loop after that row.
    QTimer::singleShot(0, form->RzToolButton2, &QToolButton::click);
    form->RzToolButton1->click();

    QCOMPARE(RowStatus(*form, 0), QStringLiteral("Ok"));
    QCOMPARE(RowImage(*form, 0), 8);
    for (int row = 1; row < 5; ++row) {
        QCOMPARE(RowStatus(*form, row), QString());
        QCOMPARE(RowOutput(*form, row), QString());
        QCOMPARE(RowImage(*form, row), 2);
    }
    QVERIFY(!QFileInfo::exists(out + QStringLiteral("/An Author")));  // the new books were not filed
    QCOMPARE(QDir(out + QStringLiteral("/A")).entryList(QDir::Files).size(), 1);
    // Where the pass stopped, and what it did until then.
    QCOMPARE(form->RzStatusPane2->text(), QStringLiteral("Leállítva: 1 / 5"));
    QCOMPARE(form->RzStatusPane1->text(), QStringLiteral("1 elhelyezve, 0 már megvolt, 0 sikertelen, 0 olvashatatlan"));
    QCOMPARE(form->RzProgressStatus1->value(), 1);
    QCOMPARE(form->RzProgressStatus1->maximum(), 5);
    QVERIFY(form->StopRequested());

    // The next start clears the stop request and handles the rest; the first row finds its
    // own copy at its target.
    form->RzToolButton1->click();
    QCOMPARE(RowStatus(*form, 0), QStringLiteral("A fajlnev már létezik: ugyanez a könyv már ott van"));
    QCOMPARE(form->RzStatusPane2->text(), QStringLiteral("Kész"));
    for (int row = 1; row < 5; ++row) QCOMPARE(RowStatus(*form, row), QStringLiteral("Ok"));
}

void PassChangesTest::clearingTheListEndsThePass()
{
    AppTestEnv env;
    const QString out = env.MakeDir(QStringLiteral("out"));
    env.StoreOutputDir(out);
    for (int i = 0; i < 4; ++i)
        env.MakeBook(QStringLiteral("in/%1.epub").arg(i), Book(QStringLiteral("T%1").arg(i), QStringLiteral("A")));
    const QString other = env.MakeBook(QStringLiteral("other/x.epub"));
    const QString another = env.MakeBook(QStringLiteral("other/y.epub"));
    auto form = StartWindow({env.Root() + QStringLiteral("/in")});

    // While the first row is handled the list is emptied and new books arrive: the pass ends
    // instead of addressing rows that are gone, and the new rows, which stand where the old
    // ones stood, are left alone.
    QTimer::singleShot(0, form.get(), [&] {
        form->Listatrlse1->trigger();
        for (const QString& path : {other, another, other}) form->AddFileToList(path);
    });
    form->RzToolButton1->click();

    QCOMPARE(RowPaths(*form), (QStringList{other, another, other}));
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(RowStatus(*form, row), QString());
        QCOMPARE(RowImage(*form, row), 2);
    }
    QVERIFY(!QFileInfo::exists(out + QStringLiteral("/An Author")));  // the new books were not filed
    QCOMPARE(QDir(out + QStringLiteral("/A")).entryList(QDir::Files).size(), 1);
    QCOMPARE(form->RzStatusPane2->text(), QStringLiteral("Kész"));
    QVERIFY(!form->PassRunning());
}

void PassChangesTest::optionsAreReadForEveryRow()
{
    AppTestEnv env;
    const QString out = env.MakeDir(QStringLiteral("out"));
    env.StoreOutputDir(out);
    env.MakeBook(QStringLiteral("in/0.epub"), Book(QStringLiteral("First"), QStringLiteral("Writer")));
    env.MakeBook(QStringLiteral("in/sub/1.epub"), Book(QStringLiteral("Second"), QStringLiteral("Writer")));
    auto form = StartWindow({env.Root() + QStringLiteral("/in")});

    // Ticking "no folders" between the rows files the second book straight into the output folder.
    QTimer::singleShot(0, form->chknone, &QCheckBox::click);
    form->RzToolButton1->click();
    QCOMPARE(RowOutput(*form, 0), out + QStringLiteral("/Writer/Writer - First.epub"));
    QCOMPARE(RowOutput(*form, 1), out + QStringLiteral("/Writer - Second.epub"));
    QVERIFY(QFileInfo(RowOutput(*form, 1)).isFile());
}

void PassChangesTest::folderChosenDuringPassTakesTheRowsToCome()
{
    AppTestEnv env;
    const QString out = env.MakeDir(QStringLiteral("out"));
    const QString other = env.MakeDir(QStringLiteral("other"));
    env.StoreOutputDir(out);
    env.MakeBook(QStringLiteral("in/0.epub"), Book(QStringLiteral("First"), QStringLiteral("Writer")));
    env.MakeBook(QStringLiteral("in/sub/1.epub"), Book(QStringLiteral("Second"), QStringLiteral("Writer")));
    auto form = StartWindow({env.Root() + QStringLiteral("/in")});

    // The folder dialog of the output box, used between the rows, names the folder of the rest.
    Dialogs::QueueFolderAnswer(other);
    QTimer::singleShot(0, form->JvDirectoryEdit1->BrowseButton(), &QAbstractButton::click);
    form->RzToolButton1->click();
    QCOMPARE(form->OutputDir(), other + QLatin1Char('/'));
    QCOMPARE(RowOutput(*form, 0), out + QStringLiteral("/Writer/Writer - First.epub"));
    QCOMPARE(RowOutput(*form, 1), other + QStringLiteral("/Writer/Writer - Second.epub"));
    QVERIFY(QFileInfo(RowOutput(*form, 0)).isFile());
    QVERIFY(QFileInfo(RowOutput(*form, 1)).isFile());
}

void PassChangesTest::secondStartDuringPassIsPassedOver()
{
    AppTestEnv env;
    const QString out = env.MakeDir(QStringLiteral("out"));
    env.StoreOutputDir(out);
    for (int i = 0; i < 3; ++i)
        env.MakeBook(QStringLiteral("in/%1.epub").arg(i), Book(QStringLiteral("T%1").arg(i), QStringLiteral("A")));
    auto form = StartWindow({env.Root() + QStringLiteral("/in")});
    form->thelyezs2->trigger();

    // A second pass inside the first would find the moved books gone and call them unreadable.
    QTimer::singleShot(0, form->RzToolButton1, &QToolButton::click);
    form->RzToolButton1->click();
    for (int row = 0; row < 3; ++row) QCOMPARE(RowStatus(*form, row), QStringLiteral("Ok"));
}

void PassChangesTest::undoAndCleanUpDuringPassArePassedOver()
{
    AppTestEnv env;
    const QString out = env.MakeDir(QStringLiteral("out"));
    env.StoreOutputDir(out);
    env.MakeDir(QStringLiteral("out/empty"));
    for (int i = 0; i < 3; ++i)
        env.MakeBook(QStringLiteral("in/%1.epub").arg(i), Book(QStringLiteral("T%1").arg(i), QStringLiteral("A")));
    auto form = StartWindow({env.Root() + QStringLiteral("/in")});
    form->thelyezs2->trigger();

    // Taking back the running pass would empty the folders it still files into and mark its
    // journal undone while it writes on; neither even asks.
    QTimer::singleShot(0, form.get(), [&] {
        form->Visszavons1->trigger();
        form->RzToolButton4->click();
    });
    form->RzToolButton1->click();
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(RowStatus(*form, row), QStringLiteral("Ok"));
        QVERIFY(QFileInfo(RowOutput(*form, row)).isFile());
    }
    QVERIFY(QFileInfo(out + QStringLiteral("/empty")).isDir());
    QVERIFY(Dialogs::TakeShown().isEmpty());

    // Afterwards the whole pass can be taken back.
    Dialogs::QueueTaskAnswer(Dialogs::kYes);
    form->Visszavons1->trigger();
    const QList<Dialogs::Request> shown = Dialogs::TakeShown();
    QCOMPARE(shown.size(), 2);
    QVERIFY2(shown[0].text.endsWith(QStringLiteral(" mappába áthelyezett 3 könyvet?")), qPrintable(shown[0].text));
    QCOMPARE(shown[1].text, QStringLiteral("Visszavonva: 3"));
}

VARNOK_WINDOW_TEST(PassChangesTest)
#include "PassChangesTest.moc"
