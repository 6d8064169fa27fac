// The preview: what a pass would do, row by row, with nothing touched; start then files.

#include "AppTestSupport.h"
#include "WindowTests.h"

#include "app/Controls.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <QToolButton>

class PreviewTest : public QObject {
    Q_OBJECT

private slots:
    void previewChangesNothingThenStartFiles_data();
    void previewChangesNothingThenStartFiles();
    void stoppedPreviewSaysWhereItStopped_data();
    void stoppedPreviewSaysWhereItStopped();
    void aRefusedStartLeavesNoEarlierResultInTheStatusBar();
};

void PreviewTest::previewChangesNothingThenStartFiles_data()
{
    QTest::addColumn<bool>("english");
    QTest::newRow("Hungarian") << false;
    QTest::newRow("English") << true;
}

// Every file and folder below root with its size and modification time.
static QStringList TreeSnapshot(const QString& root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        entries.append(QStringLiteral("%1 %2 %3")
                           .arg(info.filePath())
                           .arg(info.size())
                           .arg(info.lastModified().toMSecsSinceEpoch()));
    }
    entries.sort();
    return entries;
}

// The preview shows what a move would do, row by row, and touches nothing; start then files.
void PreviewTest::previewChangesNothingThenStartFiles()
{
    QFETCH(bool, english);
    AppTestEnv env;
    if (english) QVERIFY(env.WriteEnglishLanguageFile());
    const QString out = env.MakeDir(QStringLiteral("out"));
    env.StoreOutputDir(out);
    env.MakeBook(QStringLiteral("in/a.epub"), Book(QStringLiteral("Első"), QStringLiteral("Kiss Anna")));
    env.MakeBook(QStringLiteral("in/b.epub"), Book(QStringLiteral("Taken"), QStringLiteral("Nagy Béla")));
    env.MakeFile(QStringLiteral("in/broken.epub"), "not a zip archive");
    env.MakeFile(QStringLiteral("out/Nagy Béla/Nagy Béla - Taken.epub"), "already here");
    auto form = StartWindow({env.Root() + QStringLiteral("/in")});
    form->thelyezs2->trigger();  // move: the preview must not move anything either
    const QStringList rows = RowPaths(*form);
    QCOMPARE(rows.size(), 3);
    const QStringList before = TreeSnapshot(env.Root());

    form->RzToolButton9->click();

    // The root holds the state folder too: a preview leaves no journal either.
    QCOMPARE(TreeSnapshot(env.Root()), before);
    const QString mark = english ? QStringLiteral("Preview: ") : QStringLiteral("Előnézet: ");
    const QString anna = out + QStringLiteral("/Kiss Anna/Kiss Anna - Első.epub");
    const QString bela = out + QStringLiteral("/Nagy Béla/Nagy Béla - Taken.epub");
    for (int row = 0; row < rows.size(); ++row) {
        // The images the pass would give: filed, name taken, failed; the text's mark sets the row apart.
        QCOMPARE(RowImage(*form, row), rows[row].endsWith(QLatin1String("a.epub"))   ? 8
                                       : rows[row].endsWith(QLatin1String("b.epub")) ? 10
                                                                                     : 7);
        if (rows[row].endsWith(QLatin1String("a.epub"))) {
            QCOMPARE(RowStatus(*form, row), mark + QStringLiteral("Ok"));
            QCOMPARE(RowOutput(*form, row), anna);
        } else if (rows[row].endsWith(QLatin1String("b.epub"))) {
            QCOMPARE(
                RowStatus(*form, row),
                mark +
                    (english
                         ? QStringLiteral("The file name already exists: a different file of the same name is there")
                         : QStringLiteral("A fajlnev már létezik: egy másik fájl áll ott ugyanezzel a névvel")));
            QCOMPARE(RowOutput(*form, row), bela);
        } else {
            QVERIFY(RowStatus(*form, row).startsWith(mark));
            QVERIFY(RowStatus(*form, row).size() > mark.size());
        }
    }
    QCOMPARE(form->RzStatusPane2->text(),
             english ? QStringLiteral("Preview complete") : QStringLiteral("Előnézet kész"));
    QCOMPARE(form->RzStatusPane1->text(),
             english
                 ? QStringLiteral("1 would be filed, 1 already there, 0 failed, 1 unreadable; already there: 1 a "
                                  "different file")
                 : QStringLiteral("1 elhelyezhető, 1 már megvolt, 0 sikertelen, 1 olvashatatlan; már megvolt: 1 másik "
                                  "fájl"));
    QVERIFY(Dialogs::TakeShown().isEmpty());

    form->RzToolButton1->click();

    for (int row = 0; row < rows.size(); ++row) {
        QVERIFY(!RowStatus(*form, row).startsWith(mark));
        if (rows[row].endsWith(QLatin1String("a.epub"))) {
            QCOMPARE(RowStatus(*form, row), QStringLiteral("Ok"));
            QCOMPARE(RowImage(*form, row), 8);
            QVERIFY(!QFileInfo::exists(rows[row]));  // moved
        } else {
            // The taken name has an image of its own; the broken book fails.
            QCOMPARE(RowImage(*form, row), rows[row].endsWith(QLatin1String("b.epub")) ? 10 : 7);
            QVERIFY(QFileInfo::exists(rows[row]));
        }
    }
    QVERIFY(QFileInfo(anna).isFile());
    QCOMPARE(form->RzStatusPane2->text(), english ? QStringLiteral("Ready") : QStringLiteral("Kész"));
}

void PreviewTest::stoppedPreviewSaysWhereItStopped_data()
{
    QTest::addColumn<bool>("english");
    QTest::newRow("Hungarian") << false;
    QTest::newRow("English") << true;
}

// A stopped preview is not complete: it says where it stopped and what it saw until then.
void PreviewTest::stoppedPreviewSaysWhereItStopped()
{
    QFETCH(bool, english);
    AppTestEnv env;
    if (english) QVERIFY(env.WriteEnglishLanguageFile());
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    for (int i = 0; i < 3; ++i)
        env.MakeBook(QStringLiteral("in/%1.epub").arg(i), Book(QStringLiteral("T%1").arg(i), QStringLiteral("A")));
    auto form = StartWindow({env.Root() + QStringLiteral("/in")});
    QCOMPARE(form->RzListView1->topLevelItemCount(), 3);

    // Pressed while the first row is handled, the stop takes effect after it.
    QTimer::singleShot(0, form->RzToolButton2, &QToolButton::click);
    form->RzToolButton9->click();

    QCOMPARE(form->RzStatusPane2->text(),
             english ? QStringLiteral("Stopped at 1 of 3") : QStringLiteral("Leállítva: 1 / 3"));
    QCOMPARE(form->RzStatusPane1->text(),
             english ? QStringLiteral("1 would be filed, 0 already there, 0 failed, 0 unreadable")
                     : QStringLiteral("1 elhelyezhető, 0 már megvolt, 0 sikertelen, 0 olvashatatlan"));
    QCOMPARE(RowImage(*form, 0), 8);  // would be filed, as the pass's image says
    for (int row = 1; row < 3; ++row) QCOMPARE(RowImage(*form, row), 2);
}

// A start refused for its output folder did nothing: the status bar does not go on saying how the
// preview before it ended.
void PreviewTest::aRefusedStartLeavesNoEarlierResultInTheStatusBar()
{
    AppTestEnv env;
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    auto form = StartWindow();
    form->AddFileToList(env.MakeBook(QStringLiteral("in/a.epub"), Book(QStringLiteral("T"), QStringLiteral("A"))));
    form->RzToolButton9->click();
    QCOMPARE(form->RzStatusPane2->text(), QStringLiteral("Előnézet kész"));
    Dialogs::TakeShown();

    form->JvDirectoryEdit1->SetText(QStringLiteral("relative/folder"));
    form->RzToolButton1->click();
    QCOMPARE(OfKind(Dialogs::TakeShown(), Dialogs::Kind::Message).size(), 1);
    QCOMPARE(form->RzStatusPane2->text(), QString());
    QCOMPARE(form->RzStatusPane1->text(), QString());
    QCOMPARE(RowStatus(*form, 0).startsWith(QStringLiteral("Előnézet: ")), true);
}

VARNOK_WINDOW_TEST(PreviewTest)
#include "PreviewTest.moc"
