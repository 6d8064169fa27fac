// Taking back the last pass from the context menu, and the warning when a pass keeps no journal.

#include "AppTestSupport.h"

#include "app/Controls.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

class UndoTest : public QObject {
    Q_OBJECT

private slots:
    void undoLastPassFromTheMenu();
    void undoKeepsChangedAndOrphanedCopies();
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

    // The question names the number of books and the move; refusing changes nothing.
    Dialogs::QueueTaskAnswer(Dialogs::kNo);
    form->Visszavons1->trigger();
    QList<Dialogs::Request> shown = Dialogs::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].instruction, QStringLiteral("Utolsó művelet visszavonása"));
    QCOMPARE(shown[0].text, QStringLiteral("Visszavonod 3 könyv áthelyezését?"));
    for (const QString& book : books) QVERIFY(!QFileInfo::exists(book));

    Dialogs::QueueTaskAnswer(Dialogs::kYes);
    form->Visszavons1->trigger();
    shown = Dialogs::TakeShown();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[1].kind, Dialogs::Kind::Message);
    QCOMPARE(shown[1].text, QStringLiteral("Visszavonva: 3"));
    for (int i = 0; i < 3; ++i) QCOMPARE(Bytes(books[i]), contents[i]);
    QVERIFY(QDir(out).isEmpty());  // the author folders the pass made are gone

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
    QCOMPARE(shown[0].text, QStringLiteral("Take back the copies of 3 books?"));
    QCOMPARE(shown[1].icon, Dialogs::Icon::Warning);
    QCOMPARE(shown[1].text, QStringList({QStringLiteral("Taken back: 1"), QStringLiteral("Stayed: 2"),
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
}

// A journal that cannot be written stops nothing; the window says that the pass cannot be undone.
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

    QCOMPARE(RowStatus(*form, 0), QStringLiteral("Ok"));
    QVERIFY(QFileInfo(RowOutput(*form, 0)).isFile());
    const QList<Dialogs::Request> shown = Dialogs::TakeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].icon, Dialogs::Icon::Warning);
    QVERIFY2(shown[0].text.startsWith(QStringLiteral("Ez a művelet nem vonható vissza: ")), qPrintable(shown[0].text));
    // The reason is in the window's language as well; only the system's own words stay as they are.
    QVERIFY2(shown[0].text.contains(QStringLiteral("nem hozható létre a naplómappa: ") + stateFile), qPrintable(shown[0].text));
    QVERIFY2(!shown[0].text.contains(QStringLiteral("cannot")), qPrintable(shown[0].text));
    QCOMPARE(form->RzStatusPane2->text(), QStringLiteral("Kész"));
}

QTEST_MAIN(UndoTest)
#include "UndoTest.moc"
