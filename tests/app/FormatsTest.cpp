// Books of every format in the window: listed from a drop, their title, author, language and
// series columns read by their own readers, filed by the start button under their own extensions,
// and shown in the details pane with the cover their reader finds.

#include "AppTestSupport.h"
#include "ListTestSupport.h"
#include "WindowTests.h"

#include "FormatBooks.h"
#include "MobiBuilder.h"
#include "app/DetailsPane.h"
#include "app/FileList.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QTest>
#include <QTreeWidget>

using namespace listtest;

namespace {

struct Shelved {
    const char* name;  // below in/
    const char *title, *creator;
    const char* filed;  // below out/
};

// Every format, a book without a title (filed under its file name), and one that needs a password.
const Shelved kShelf[] = {
    {"dune.epub", "Dune", "Frank Herbert", "Frank Herbert/Frank Herbert - Dune.epub"},
    {"dune.pdf", "Dune", "Frank Herbert", "Frank Herbert/Frank Herbert - Dune.pdf"},
    {"dune.mobi", "Dune", "Frank Herbert", "Frank Herbert/Frank Herbert - Dune.mobi"},
    {"dune.azw3", "Dune", "Frank Herbert", "Frank Herbert/Frank Herbert - Dune.azw3"},
    {"dune.fb2", "Dune", "Frank Herbert", "Frank Herbert/Frank Herbert - Dune.fb2"},
    {"dune.fb2.zip", "Dune", "Frank Herbert", "Frank Herbert/Frank Herbert - Dune.fb2.zip"},
    {"dune.cbz", "Dune", "Frank Herbert", "Frank Herbert/Frank Herbert - Dune.cbz"},
    {"dune.cbr", "Dune", "Frank Herbert", "Frank Herbert/Frank Herbert - Dune.cbr"},
    {"Untitled Scan.pdf", "", "Frank Herbert", "Frank Herbert/Frank Herbert - Untitled Scan.pdf"},
};

}  // namespace

class FormatsTest : public QObject {
    Q_OBJECT

private slots:
    void everyFormatIsListedReadAndFiled();
    void detailsPaneShowsTheCoversOfOtherFormats();
};

void FormatsTest::everyFormatIsListedReadAndFiled()
{
    AppTestEnv env;
    const QString out = env.MakeDir(QStringLiteral("out"));
    env.StoreOutputDir(out);
    const QString in = env.MakeDir(QStringLiteral("in"));
    QStringList books;
    for (const Shelved& shelved : kShelf) {
        books << in + QLatin1Char('/') + QLatin1String(shelved.name);
        fixtures::WriteAnyBook(
            books.last(),
            {QString::fromUtf8(shelved.title), QString::fromUtf8(shelved.creator), QStringLiteral("en"), QString()});
    }
    const QString locked = in + QStringLiteral("/locked.pdf");
    fixtures::WriteLockedPdf(locked);
    // No books: never listed.
    env.MakeFile(QStringLiteral("in/notes.txt"), "x");
    env.MakeFile(QStringLiteral("in/dune.pdf.part"), "x");
    const QString loose = env.MakeBook(QStringLiteral("loose/other.epub"));

    auto form = StartWindow();
    DropOnList(*form, {in, loose});
    QStringList listed = RowPaths(*form);
    QCOMPARE(listed.last(), loose);  // the folder's books first, in the order the search meets them
    listed.removeLast();
    listed.sort();
    QStringList expected = books + QStringList{locked};
    expected.sort();
    QCOMPARE(listed, expected);

    QTRY_VERIFY_WITH_TIMEOUT(!form->MetaColumnsFilling(), kFillMs);
    const QStringList rows = RowPaths(*form);
    for (const Shelved& shelved : kShelf) {
        const int row = rows.indexOf(in + QLatin1Char('/') + QLatin1String(shelved.name));
        const QString title = *shelved.title ? QString::fromUtf8(shelved.title)
                                             : QFileInfo(QLatin1String(shelved.name)).completeBaseName();
        QCOMPARE(Cell(*form, row, FileList::TitleColumn), title);
        QCOMPARE(Cell(*form, row, FileList::AuthorColumn), QString::fromUtf8(shelved.creator));
        QCOMPARE(Cell(*form, row, FileList::LanguageColumn), QStringLiteral("en"));
    }
    // The book that cannot be read says why where its title would be.
    QCOMPARE(Cell(*form, static_cast<int>(rows.indexOf(locked)), FileList::TitleColumn),
             QStringLiteral("the PDF needs a password"));

    form->RzToolButton1->click();
    for (const Shelved& shelved : kShelf) {
        const int row = rows.indexOf(in + QLatin1Char('/') + QLatin1String(shelved.name));
        const QString target = out + QLatin1Char('/') + QString::fromUtf8(shelved.filed);
        QCOMPARE(RowStatus(*form, row), QStringLiteral("Ok"));
        QCOMPARE(RowOutput(*form, row), target);
        QCOMPARE(Bytes(target), Bytes(books[&shelved - kShelf]));
    }
    const int lockedRow = static_cast<int>(rows.indexOf(locked));
    QCOMPARE(RowImage(*form, lockedRow), 7);
    QCOMPARE(form->RzListView1->topLevelItem(lockedRow)->toolTip(1),
             QStringLiteral("a könyv jelszóval védett, jelszó nélkül nem olvasható"));
    QVERIFY(Dialogs::TakeShown().isEmpty());
}

void FormatsTest::detailsPaneShowsTheCoversOfOtherFormats()
{
    AppTestEnv env;
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    const QByteArray png = PngBytes();
    // A Mobipocket book whose EXTH names its first image as the cover (EXTH 201, the cover offset).
    mobitest::Part part;
    part.fullName = "Emma";
    part.exth = {{100, "Jane Austen"}, {201, mobitest::Number(0)}};
    part.images = {png};
    const QString mobi = env.MakeFile(QStringLiteral("in/emma.mobi"), mobitest::Book(part));
    // A comic's cover is its first page.
    const QString comic = env.Root() + QStringLiteral("/in/night.cbz");
    fixtures::WriteZip(comic,
                       {{QStringLiteral("ComicInfo.xml"), "<ComicInfo><Title>Night</Title></ComicInfo>"},
                        {QStringLiteral("p2.png"), "not the first page"},
                        {QStringLiteral("p1.png"), png}});
    // A PDF gives no cover.
    const QString pdf = env.Root() + QStringLiteral("/in/dune.pdf");
    fixtures::WriteAnyBook(pdf, {QStringLiteral("Dune"), QStringLiteral("Frank Herbert"), {}, {}});

    const struct {
        QString path;
        QString title, creators;
        bool cover;
    } cases[] = {
        {mobi, QStringLiteral("Emma"), QStringLiteral("Jane Austen"), true},
        {comic, QStringLiteral("Night"), QString(), true},
        {pdf, QStringLiteral("Dune"), QStringLiteral("Frank Herbert"), false},
    };
    auto form = StartWindow();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    for (const auto& c : cases) form->AddFileToList(c.path);
    QVERIFY(form->DetailsPane1->isVisible());
    for (int row = 0; row < int(std::size(cases)); ++row) {
        const auto& c = cases[row];
        SelectRow(*form, row);
        form->DetailsPane1->ShowNow();
        QCOMPARE(form->DetailsPane1->Book(), c.path);
        QCOMPARE(form->DetailsPane1->ValueOf(QStringLiteral("lblTitle")), c.title);
        QCOMPARE(form->DetailsPane1->ValueOf(QStringLiteral("lblCreators")), c.creators);
        QCOMPARE(form->DetailsPane1->CoverShown(), c.cover);
    }
    QVERIFY(Dialogs::TakeShown().isEmpty());
}

VARNOK_WINDOW_TEST(FormatsTest)
#include "FormatsTest.moc"
