// Taking back the last pass from the context menu, and the warning when a pass keeps no journal.

#include "AppTestSupport.h"
#include "WindowTests.h"

#include "app/Controls.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

class UndoTest : public QObject {
    Q_OBJECT

private slots:
    void undoLastPassFromTheMenu();
    void undoKeepsChangedAndOrphanedCopies();
    void undoQuestionNamesThePass_data();
    void undoQuestionNamesThePass();
    void passWithoutJournalSaysSo();
};

namespace {

fixtures::BookSpec TitledBook(int i)
{
    fixtures::BookSpec spec;
    spec.title = QStringLiteral("Title %1").arg(i);
    spec.creator = QStringLiteral("Író %1").arg(i % 2);
    return spec;
}

// The time a question names, read back with the format the question is written in; it must be
// the time of the pass, which ran a moment ago.
void VerifyRecentTime(const QString& shown, const QString& format, const QLocale& locale)
{
    const QDateTime when = locale.toDateTime(shown, format);
    QVERIFY2(when.isValid(), qPrintable(shown));
    QVERIFY2(qAbs(when.secsTo(QDateTime::currentDateTime())) < 180, qPrintable(shown));
}

QString Item(const TForm1& form, int row, int column, bool tip = false)
{
    QTreeWidgetItem* item = form.RzListView1->topLevelItem(row);
    return tip ? item->toolTip(column) : item->text(column);
}

}  // namespace

// A move pass taken back from the context menu: asked first, then every book is where it was
// and the folders the pass made are gone.
void UndoTest::undoLastPassFromTheMenu()
{
    AppTestEnv env;
    const QString out = env.MakeDir(QStringLiteral("out"));
    env.StoreOutputDir(out);
    auto form = StartWindow();

    // Nothing filed yet: nothing to take back.
    form->Visszavons1->trigger();
    QCOMPARE(Dialogs::TakeShown().value(0).text, QStringLiteral("Nincs visszavonható művelet"));

    QStringList books;
    QList<QByteArray> contents;
    for (int i = 0; i < 3; ++i) {
        books.append(env.MakeBook(QStringLiteral("in/sub%1/b%1.epub").arg(i), TitledBook(i)));
        contents.append(Bytes(books.last()));
        form->AddFileToList(books.last());
    }
    form->thelyezs2->trigger();
    form->RzToolButton1->click();
    for (int row = 0; row < 3; ++row) QCOMPARE(RowStatus(*form, row), QStringLiteral("Ok"));
    for (const QString& book : books) QVERIFY(!QFileInfo::exists(book));
    Dialogs::TakeShown();

    // The question names the pass: when, where, the move and the number of books; refusing
    // changes nothing.
    Dialogs::QueueTaskAnswer(Dialogs::kNo);
    form->Visszavons1->trigger();
    QList<Dialogs::Request> shown = Dialogs::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].instruction, QStringLiteral("Utolsó művelet visszavonása"));
    const QRegularExpression question(
        QStringLiteral("^Visszavonod a (\\S+ \\S+)-kor a %1 mappába áthelyezett 3 könyvet\\?$")
            .arg(QRegularExpression::escape(out)));
    const QRegularExpressionMatch asked = question.match(shown[0].text);
    QVERIFY2(asked.hasMatch(), qPrintable(shown[0].text));
    VerifyRecentTime(asked.captured(1), QStringLiteral("yyyy-MM-dd HH:mm"), QLocale::c());
    for (const QString& book : books) QVERIFY(!QFileInfo::exists(book));
    for (int row = 0; row < 3; ++row) QCOMPARE(RowStatus(*form, row), QStringLiteral("Ok"));

    Dialogs::QueueTaskAnswer(Dialogs::kYes);
    form->Visszavons1->trigger();
    shown = Dialogs::TakeShown();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[1].kind, Dialogs::Kind::Message);
    QCOMPARE(shown[1].text, QStringLiteral("Visszavonva: 3"));
    for (int i = 0; i < 3; ++i) QCOMPARE(Bytes(books[i]), contents[i]);
    QVERIFY(QDir(out).isEmpty());  // the author folders the pass made are gone
    // Every row says that its book came back, with an image of its own and no output path.
    for (int row = 0; row < 3; ++row) {
        QCOMPARE(RowStatus(*form, row), QStringLiteral("Visszavonva"));
        QCOMPARE(Item(*form, row, 1, true), QStringLiteral("visszakerült a helyére"));
        QCOMPARE(RowImage(*form, row), 11);
        QCOMPARE(RowOutput(*form, row), QString());
    }
    QCOMPARE(form->RzStatusPane1->text(), QStringLiteral("3 visszavonva, 0 maradt, 0 sikertelen"));
    QCOMPARE(form->RzStatusPane2->text(), QStringLiteral("Kész"));
    QCOMPARE(form->RzProgressStatus1->value(), 3);
    QCOMPARE(form->RzProgressStatus1->maximum(), 3);
    SelectRow(*form, 0);
    form->teszt1->trigger();
    QCOMPARE(Dialogs::TakeShown().value(0).text, QStringLiteral("A file még nem került másolásra"));

    // Taken back once: there is nothing left to take back.
    form->Visszavons1->trigger();
    QCOMPARE(Dialogs::TakeShown().value(0).text, QStringLiteral("Nincs visszavonható művelet"));
}

// Taking back a copy pass deletes only copies that still match their sources.
void UndoTest::undoKeepsChangedAndOrphanedCopies()
{
    AppTestEnv env;
    QVERIFY(env.WriteEnglishLanguageFile());
    const QString out = env.MakeDir(QStringLiteral("out"));
    env.StoreOutputDir(out);
    auto form = StartWindow();
    QStringList books;
    for (int i = 0; i < 3; ++i) {
        books.append(env.MakeBook(QStringLiteral("in/b%1.epub").arg(i), TitledBook(i)));
        form->AddFileToList(books.last());
    }
    form->RzToolButton1->click();
    QStringList copies;
    for (int row = 0; row < 3; ++row) copies.append(RowOutput(*form, row));
    QFile changed(copies[0]);
    QVERIFY(changed.open(QIODevice::Append));
    changed.write("changed");
    changed.close();
    QVERIFY(QFile::remove(books[1]));  // the copy is now the only one
    Dialogs::TakeShown();

    Dialogs::QueueTaskAnswer(Dialogs::kYes);
    form->Visszavons1->trigger();
    const QList<Dialogs::Request> shown = Dialogs::TakeShown();
    QCOMPARE(shown.size(), 2);
    QVERIFY2(shown[0].text.startsWith(QStringLiteral("Take back the 3 books copied to %1 at ").arg(out)),
             qPrintable(shown[0].text));
    QCOMPARE(shown[1].icon, Dialogs::Icon::Warning);
    QCOMPARE(shown[1].text,
             QStringList({QStringLiteral("Taken back: 1"), QStringLiteral("Stayed: 2"),
                          QFileInfo(copies[0]).fileName() + QStringLiteral(": kept: the copy differs from its source"),
                          QFileInfo(copies[1]).fileName() + QStringLiteral(": kept: its source is gone"),
                          // A source may come back (a drive plugged in again): that
                          // book is left for the next undo.
                          QStringLiteral("Left: 1")})
                 .join(QLatin1Char('\n')));
    QVERIFY(QFileInfo::exists(copies[0]));
    QVERIFY(QFileInfo::exists(copies[1]));
    QVERIFY(!QFileInfo::exists(copies[2]));
    QVERIFY(QFileInfo::exists(books[2]));  // a source is never touched

    // The rows that stayed say why and still show where their book is; the one taken back says so.
    const QString why[] = {QStringLiteral("kept: the copy differs from its source"),
                           QStringLiteral("kept: its source is gone")};
    for (int row = 0; row < 2; ++row) {
        QCOMPARE(RowStatus(*form, row), why[row]);
        QCOMPARE(RowOutput(*form, row), copies[row]);
        QCOMPARE(RowImage(*form, row), 8);
    }
    QCOMPARE(RowStatus(*form, 2), QStringLiteral("Undone"));
    QCOMPARE(Item(*form, 2, 1, true), QStringLiteral("copy deleted"));
    QCOMPARE(RowImage(*form, 2), 11);
    QCOMPARE(RowOutput(*form, 2), QString());
    QCOMPARE(form->RzStatusPane1->text(), QStringLiteral("1 taken back, 2 kept, 0 failed"));
    QCOMPARE(form->RzStatusPane2->text(), QStringLiteral("Ready"));
}

void UndoTest::undoQuestionNamesThePass_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<bool>("move");
    QTest::addColumn<int>("books");
    QTest::addColumn<QString>("pattern");  // %1 the output folder; the time is captured
    QTest::newRow("Hungarian, one copy") << false << false << 1
                                         << "^Visszavonod a (\\S+ \\S+)-kor a %1 mappába másolt 1 könyvet\\?$";
    QTest::newRow("Hungarian, two moved")
        << false << true << 2 << "^Visszavonod a (\\S+ \\S+)-kor a %1 mappába áthelyezett 2 könyvet\\?$";
    QTest::newRow("English, one copy") << true << false << 1 << "^Take back the 1 book copied to %1 at (.+)\\?$";
    QTest::newRow("English, one moved") << true << true << 1 << "^Take back the 1 book moved to %1 at (.+)\\?$";
    QTest::newRow("English, two copies") << true << false << 2 << "^Take back the 2 books copied to %1 at (.+)\\?$";
}

// The question says what it will take back, in a sentence of each language: when the pass ran,
// into which folder, whether it copied or moved, and how many books ("1 book", never "1 books").
// Books of an earlier pass are not counted.
void UndoTest::undoQuestionNamesThePass()
{
    QFETCH(bool, english);
    QFETCH(bool, move);
    QFETCH(int, books);
    QFETCH(QString, pattern);
    AppTestEnv env;
    if (english) QVERIFY(env.WriteEnglishLanguageFile());
    const QString out = env.MakeDir(QStringLiteral("out"));
    env.StoreOutputDir(out);
    auto form = StartWindow({env.MakeBook(QStringLiteral("earlier/e.epub"), TitledBook(9))});
    form->RzToolButton1->click();
    QCOMPARE(RowStatus(*form, 0), QStringLiteral("Ok"));
    for (int i = 0; i < books; ++i)
        form->AddFileToList(env.MakeBook(QStringLiteral("in/b%1.epub").arg(i), TitledBook(i)));
    if (move) form->thelyezs2->trigger();
    form->RzToolButton1->click();
    Dialogs::TakeShown();

    Dialogs::QueueTaskAnswer(Dialogs::kYes);
    form->Visszavons1->trigger();
    const QList<Dialogs::Request> shown = Dialogs::TakeShown();
    QVERIFY(!shown.isEmpty());
    const QRegularExpressionMatch asked =
        QRegularExpression(pattern.arg(QRegularExpression::escape(out))).match(shown[0].text);
    QVERIFY2(asked.hasMatch(), qPrintable(shown[0].text));
    if (english)
        VerifyRecentTime(asked.captured(1), QStringLiteral("HH:mm 'on' d MMM yyyy"),
                         QLocale(QLocale::English, QLocale::UnitedKingdom));
    else
        VerifyRecentTime(asked.captured(1), QStringLiteral("yyyy-MM-dd HH:mm"), QLocale::c());
    // The first row's book was filed by the earlier pass; the last pass found it there already,
    // so there is nothing of it to take back, and the row stays as that pass left it.
    QVERIFY(RowStatus(*form, 0).startsWith(english ? QStringLiteral("The file name already exists")
                                                   : QStringLiteral("A fajlnev már létezik")));
    QCOMPARE(RowImage(*form, 0), 10);
    for (int row = 1; row <= books; ++row) QCOMPARE(RowImage(*form, row), 11);
}

// A journal that cannot be written stops the pass before a book it cannot record; the window says
// why, and where it stopped.
void UndoTest::passWithoutJournalSaysSo()
{
    AppTestEnv env;
    const QString out = env.MakeDir(QStringLiteral("out"));
    env.StoreOutputDir(out);
    const QString stateFile = env.MakeFile(QStringLiteral("state-file"), "not a folder");
    qputenv("XDG_STATE_HOME", QFile::encodeName(stateFile));
    auto form = StartWindow({env.MakeBook(QStringLiteral("in/a.epub"), TitledBook(1))});
    Dialogs::TakeShown();

    form->RzToolButton1->click();

    QVERIFY(RowStatus(*form, 0) != QStringLiteral("Ok"));
    QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    const QList<Dialogs::Request> shown = Dialogs::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, Dialogs::Icon::Warning);
    QVERIFY2(shown[0].text.startsWith(QStringLiteral(
                 "A napló nem írható, ezért a művelet leállt; a már elhelyezett könyvek visszavonhatók: ")),
             qPrintable(shown[0].text));
    // The reason is in the window's language as well; only the system's own words stay as they are.
    QVERIFY2(shown[0].text.contains(QStringLiteral("nem hozható létre a naplómappa: ") + stateFile),
             qPrintable(shown[0].text));
    QVERIFY2(!shown[0].text.contains(QStringLiteral("cannot")), qPrintable(shown[0].text));
    QCOMPARE(form->RzStatusPane2->text(), QStringLiteral("Leállítva: 0 / 1"));
}

VARNOK_WINDOW_TEST(UndoTest)
#include "UndoTest.moc"
