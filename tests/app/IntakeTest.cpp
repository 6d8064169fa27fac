// File intake: drops from a file manager, the folder button, and paths handed over by a second
// process through the per-user local server.

#include "AppTestSupport.h"
#include "WindowTests.h"

#include "shell/PathMessage.h"
#include "app/Splash.h"

#include <QLocalSocket>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

class IntakeTest : public QObject {
    Q_OBJECT

private slots:
    void dropOfFilesAndFolders();
    void dropEmptiesTheListFirst();
    void sameFileInTwoDropsStandsOnce();
    void dropDuringSearchEmptiesListOnly();
    void folderButton_data();
    void folderButton();
    void pathSentBySecondProcess();
    void aSecondStartHandsAllItsBooksToTheOpenWindow();
    void largeFolderFromSenderThatLeft();
    void rawMessages_data();
    void rawMessages();
    void shortMessagesCarryNoPath();
    void sendWithoutWindowFails();
    void fileNamesShowAsWritten_data();
    void fileNamesShowAsWritten();
    void staleSocketIsReplacedLiveOneIsNot();
};

void IntakeTest::dropOfFilesAndFolders()
{
    AppTestEnv env;
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    // Books of a folder come before those of its subfolders, whatever the names.
    const QString first = env.MakeDir(QStringLiteral("first"));
    const QString firstTop = env.MakeBook(QStringLiteral("first/z.epub"));
    const QString firstSub = env.MakeBook(QStringLiteral("first/a-sub/b.epub"));
    env.MakeFile(QStringLiteral("first/readme.txt"), "x");
    const QString second = env.MakeDir(QStringLiteral("second"));
    const QString secondBook = env.MakeBook(QStringLiteral("second/c.EPUB"));
    const QString upper = env.MakeBook(QStringLiteral("loose/BOOK.EPUB"));
    const QString notes = env.MakeFile(QStringLiteral("loose/notes.txt"), "x");
    const QString backup = env.MakeFile(QStringLiteral("loose/book.epub.bak"), "x");

    TSplash startup;
    auto form = StartWindow({}, &startup);
    DropOnList(*form, {first, upper, notes, backup, second});

    QCOMPARE(RowPaths(*form), (QStringList{firstTop, firstSub, upper, secondBook}));
    for (int row = 0; row < 4; ++row) QCOMPARE(RowImage(*form, row), 2);
    QCOMPARE(form->RzStatusPane1->text(), QStringLiteral("Beolvasás kész"));
    // The folders were searched under a splash window of their own, hidden afterwards.
    QVERIFY(form->Splash() != &startup);
    QVERIFY(!form->Splash()->isVisible());
    QCOMPARE(form->Splash()->Label3->text(), QStringLiteral("c.EPUB"));
}

void IntakeTest::dropEmptiesTheListFirst()
{
    AppTestEnv env;
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    const QString book = env.MakeBook(QStringLiteral("a.epub"));
    auto form = StartWindow({book});
    QCOMPARE(RowPaths(*form).size(), 1);

    DropOnList(*form, {env.MakeFile(QStringLiteral("notes.txt"), "x")});
    QCOMPARE(form->RzListView1->topLevelItemCount(), 0);
    QCOMPARE(form->RzStatusPane1->text(), QStringLiteral("Beolvasás kész"));
}

void IntakeTest::sameFileInTwoDropsStandsOnce()
{
    AppTestEnv env;
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    const QString book = env.MakeBook(QStringLiteral("a.epub"));
    auto form = StartWindow();
    DropOnList(*form, {book});
    DropOnList(*form, {book});
    QCOMPARE(RowPaths(*form), QStringList{book});
}

// The window stays usable while a folder is searched: a drop in the middle empties the list, and
// its own search is passed over because one is running; the running search goes on.
void IntakeTest::dropDuringSearchEmptiesListOnly()
{
    AppTestEnv env;
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    const QString first = env.MakeDir(QStringLiteral("first"));
    for (int i = 0; i < 4; ++i) env.MakeBook(QStringLiteral("first/%1.epub").arg(i));
    const QString second = env.MakeDir(QStringLiteral("second"));
    env.MakeBook(QStringLiteral("second/other.epub"));
    auto form = StartWindow();

    // The second drop arrives while the first folder's first book is being listed.
    QStringList listedBeforeSecondDrop;
    QMetaObject::Connection once;
    once = connect(form->RzListView1->model(), &QAbstractItemModel::rowsInserted, form.get(), [&] {
        disconnect(once);
        QTimer::singleShot(0, form.get(), [&] {
            listedBeforeSecondDrop = RowPaths(*form);
            form->JvDragDrop1Drop({second});
        });
    });
    // The rest of the first folder is listed under its splash window, which stays up.
    QList<bool> splashShownAfterSecondDrop;
    connect(form->RzListView1->model(), &QAbstractItemModel::rowsInserted, form.get(), [&] {
        if (!listedBeforeSecondDrop.isEmpty()) splashShownAfterSecondDrop.append(form->Splash()->isVisible());
    });
    form->JvDragDrop1Drop({first});

    QCOMPARE(splashShownAfterSecondDrop, QList<bool>(3, true));
    QVERIFY(!form->Splash()->isVisible());
    QCOMPARE(listedBeforeSecondDrop.size(), 1);
    const QStringList rows = RowPaths(*form);
    QCOMPARE(rows.size(), 3);
    for (const QString& row : rows) {
        QVERIFY(row.startsWith(first + QLatin1Char('/')));
        QVERIFY(!listedBeforeSecondDrop.contains(row));
    }
    QCOMPARE(form->RzStatusPane1->text(), QStringLiteral("Beolvasás kész"));
}

void IntakeTest::folderButton_data()
{
    QTest::addColumn<bool>("pick");
    QTest::newRow("folder picked") << true;
    QTest::newRow("dialog cancelled") << false;
}

void IntakeTest::folderButton()
{
    QFETCH(bool, pick);
    AppTestEnv env;
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    const QString earlier = env.MakeBook(QStringLiteral("earlier.epub"));
    const QString folder = env.MakeDir(QStringLiteral("lib"));
    const QString book = env.MakeBook(QStringLiteral("lib/a.epub"));
    auto form = StartWindow({earlier});

    Dialogs::QueueFolderAnswer(pick ? folder : QString());
    form->RzToolButton3->click();
    QCOMPARE(OfKind(Dialogs::TakeShown(), Dialogs::Kind::Folder).size(), 1);
    QCOMPARE(RowPaths(*form), pick ? QStringList{book} : QStringList{});
    QCOMPARE(form->RzStatusPane1->text(), QStringLiteral("Beolvasás kész"));
}

namespace {

// Runs varnok-cli send PATH and keeps the window's event loop running meanwhile, since the window
// answers from it. The exit code (-1 for a crash or a time-out) and what it printed on stderr.
std::pair<int, QString> SendWithCli(const QString& path, const QString& workingDir = {})
{
    QProcess cli;
    cli.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    if (!workingDir.isEmpty()) cli.setWorkingDirectory(workingDir);
    cli.start(QStringLiteral(VARNOK_CLI_PATH), {QStringLiteral("send"), path});
    QDeadlineTimer deadline(20000);
    while (cli.state() != QProcess::NotRunning && !deadline.hasExpired()) QTest::qWait(10);
    return std::make_pair(cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1,
                          QString::fromUtf8(cli.readAllStandardError()));
}

}  // namespace

void IntakeTest::pathSentBySecondProcess()
{
    AppTestEnv env;
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    const QString earlier = env.MakeBook(QStringLiteral("earlier.epub"));
    env.MakeBook(QStringLiteral("lib/a.epub"));
    env.MakeBook(QStringLiteral("lib/sub/b.epub"));
    auto form = StartWindow({earlier});
    QVERIFY(form->ListeningForPaths());

    const auto send = [](const QString& path, const QString& workingDir = {}) { return SendWithCli(path, workingDir); };
    // A folder, named relative to the sender's working folder: listed below the rows there.
    auto [code, error] = send(QStringLiteral("lib"), env.Root());
    QVERIFY2(code == 0, qPrintable(error));
    const QStringList afterFolder{earlier, env.Root() + QStringLiteral("/lib/a.epub"),
                                  env.Root() + QStringLiteral("/lib/sub/b.epub")};
    QTRY_COMPARE(RowPaths(*form), afterFolder);
    // No completion text: the count of the last file found stays.
    QCOMPARE(form->RzStatusPane1->text(), QStringLiteral("Db:3"));

    // The same file sent twice stands twice.
    for (int i = 0; i < 2; ++i) QCOMPARE(send(earlier).first, 0);
    const QStringList afterFiles = afterFolder + QStringList{earlier, earlier};
    QTRY_COMPARE(RowPaths(*form), afterFiles);
}

// The program started again (a file manager's entry, with every file selected) while a window is
// open: the open window lists them all, in their order, and no second window stays. With no window
// open, the one that starts lists them all itself.
void IntakeTest::aSecondStartHandsAllItsBooksToTheOpenWindow()
{
    AppTestEnv env;
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    const QString earlier = env.MakeBook(QStringLiteral("earlier.epub"));
    const QString b = env.MakeBook(QStringLiteral("picked/b.epub"));
    const QString c = env.MakeBook(QStringLiteral("picked/c.epub"));
    {
        auto form = StartWindow({earlier, b, c});
        QCOMPARE(RowPaths(*form), (QStringList{earlier, b, c}));
    }
    auto form = StartWindow({earlier});
    QVERIFY(form->ListeningForPaths());

    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    second.setProcessEnvironment(environment);
    second.setWorkingDirectory(env.Root());
    second.start(QStringLiteral(VARNOK_PROGRAM), {QStringLiteral("picked/b.epub"), c});
    QDeadlineTimer deadline(20000);
    while (second.state() != QProcess::NotRunning && !deadline.hasExpired()) QTest::qWait(10);
    QCOMPARE(second.state(), QProcess::NotRunning);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QTRY_COMPARE(RowPaths(*form), (QStringList{earlier, b, c}));
}

// A folder of thousands of books sent by a second process: the sender has its answer and is gone
// long before the search ends, and the window goes on. Paths sent while the search runs wait for
// it and are listed after its books, in the order they were sent.
void IntakeTest::largeFolderFromSenderThatLeft()
{
    AppTestEnv env;
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    constexpr int kBooks = 3000;
    const QString big = env.MakeDir(QStringLiteral("big"));
    for (int i = 0; i < kBooks; ++i) env.MakeFile(QStringLiteral("big/%1.epub").arg(i));  // empty files do
    env.MakeDir(QStringLiteral("later"));
    const QString laterBook = env.MakeBook(QStringLiteral("later/sub/x.epub"));
    const QString single = env.MakeBook(QStringLiteral("single.epub"));
    const QString last = env.MakeBook(QStringLiteral("last.epub"));
    auto form = StartWindow();

    // At the search's first row a second sender hands over a folder and a book and leaves at
    // once, without waiting for its answers.
    bool sentDuringSearch = false;
    QMetaObject::Connection once;
    once = connect(form->RzListView1->model(), &QAbstractItemModel::rowsInserted, form.get(), [&] {
        disconnect(once);
        QLocalSocket sender;
        sender.connectToServer(pathmessage::ServerName());
        if (!sender.waitForConnected(3000)) return;
        sender.write(pathmessage::EncodeMessage(pathmessage::EncodePayload(env.Root() + QStringLiteral("/later"))) +
                     pathmessage::EncodeMessage(pathmessage::EncodePayload(single)));
        sentDuringSearch = sender.waitForBytesWritten(3000);
        sender.disconnectFromServer();
    });
    // Rows that came after the first sender was seen gone.
    int rowsAfterSenderLeft = 0;
    QProcess* running = nullptr;
    connect(form->RzListView1->model(), &QAbstractItemModel::rowsInserted, form.get(), [&] {
        if (running && running->state() == QProcess::NotRunning) ++rowsAfterSenderLeft;
    });

    QProcess cli;
    running = &cli;
    cli.start(QStringLiteral(VARNOK_CLI_PATH), {QStringLiteral("send"), big});
    QDeadlineTimer deadline(120000);
    while (cli.state() != QProcess::NotRunning && !deadline.hasExpired()) QTest::qWait(10);
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(form->RzListView1->topLevelItemCount(), kBooks + 2, 120000);
    running = nullptr;

    QVERIFY(sentDuringSearch);
    QVERIFY2(rowsAfterSenderLeft > 0, "the sender was still there when the search ended");
    const QStringList rows = RowPaths(*form);
    for (int i = 0; i < kBooks; ++i) QVERIFY2(rows[i].startsWith(big + u'/'), qPrintable(rows[i]));
    QCOMPARE(rows.mid(kBooks), (QStringList{laterBook, single}));

    // The window still serves.
    QCOMPARE(SendWithCli(last).first, 0);
    QTRY_COMPARE(RowPaths(*form).size(), kBooks + 3);
    QCOMPARE(RowPaths(*form).last(), last);
}

void IntakeTest::rawMessages_data()
{
    QTest::addColumn<QByteArray>("payloadSuffix");  // what follows the path's code units
    QTest::addColumn<int>("extraChars");            // characters appended to the folder's path
    QTest::addColumn<bool>("listed");
    QTest::newRow("with terminator") << QByteArray(2, '\0') << 0 << true;
    // Without the terminator the last character is not read: the extra one stands for it.
    QTest::newRow("without terminator, one character more") << QByteArray() << 1 << true;
    QTest::newRow("without terminator") << QByteArray() << 0 << false;
}

void IntakeTest::rawMessages()
{
    QFETCH(QByteArray, payloadSuffix);
    QFETCH(int, extraChars);
    QFETCH(bool, listed);
    AppTestEnv env;
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    const QString folder = env.MakeDir(QStringLiteral("lib"));
    const QString book = env.MakeBook(QStringLiteral("lib/a.epub"));
    auto form = StartWindow();

    QString path = folder + QString(extraChars, QLatin1Char('x'));
    QByteArray payload = pathmessage::EncodePayload(path);
    payload.chop(2);
    payload += payloadSuffix;

    QLocalSocket socket;
    socket.connectToServer(pathmessage::ServerName());
    QVERIFY(socket.waitForConnected(3000));
    socket.write(pathmessage::EncodeMessage(payload));
    QTRY_VERIFY(socket.bytesAvailable() >= pathmessage::kAnswerBytes);
    QCOMPARE(socket.readAll(), QByteArray(4, '\0'));
    QTest::qWait(50);
    QCOMPARE(RowPaths(*form), listed ? QStringList{book} : QStringList{});

    // A message claiming more than any path needs is refused: the connection is dropped.
    QLocalSocket greedy;
    greedy.connectToServer(pathmessage::ServerName());
    QVERIFY(greedy.waitForConnected(3000));
    QByteArray huge(4, '\0');
    qToLittleEndian<quint32>(pathmessage::kMaxPayloadBytes + 2, huge.data());
    greedy.write(huge);
    QTRY_COMPARE(greedy.state(), QLocalSocket::UnconnectedState);
}

// A byte count below 4 leaves no room for a character and its terminator: each such message is an
// empty path, answered like any other, and the connection goes on serving.
void IntakeTest::shortMessagesCarryNoPath()
{
    AppTestEnv env;
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    const QString book = env.MakeBook(QStringLiteral("a.epub"));
    auto form = StartWindow();

    QByteArray messages;
    for (const QByteArray& payload : {QByteArray(), QByteArray("x"), QByteArray("x\0", 2), QByteArray("x\0\0", 3)})
        messages += pathmessage::EncodeMessage(payload);
    messages += pathmessage::EncodeMessage(pathmessage::EncodePayload(book));
    QLocalSocket socket;
    socket.connectToServer(pathmessage::ServerName());
    QVERIFY(socket.waitForConnected(3000));
    socket.write(messages);
    QTRY_VERIFY(socket.bytesAvailable() >= 5 * pathmessage::kAnswerBytes);
    QCOMPARE(socket.readAll(), QByteArray(5 * pathmessage::kAnswerBytes, '\0'));
    QTRY_COMPARE(RowPaths(*form), QStringList{book});
}

void IntakeTest::sendWithoutWindowFails()
{
    AppTestEnv env;
    QProcess cli;
    cli.start(QStringLiteral(VARNOK_CLI_PATH), {QStringLiteral("send"), env.Root()});
    QVERIFY(cli.waitForFinished(20000));
    QCOMPARE(cli.exitCode(), 1);
    // The program's own folder holds no language file, so it speaks Hungarian.
    QCOMPARE(cli.readAllStandardError(), QByteArray("varnok-cli send: nem fut Varnok ablak\n"));

    QProcess usage;
    usage.start(QStringLiteral(VARNOK_CLI_PATH), {QStringLiteral("send")});
    QVERIFY(usage.waitForFinished(20000));
    QCOMPARE(usage.exitCode(), 2);
}

void IntakeTest::staleSocketIsReplacedLiveOneIsNot()
{
    AppTestEnv env;
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    // A socket file left behind by a window that ended: bound once, nobody listens on it.
    const QByteArray name = QFile::encodeName(pathmessage::ServerName());
    QVERIFY(name.contains(env.RuntimeDir().toUtf8()));
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        QVERIFY(static_cast<size_t>(name.size()) < sizeof(address.sun_path));
        std::memcpy(address.sun_path, name.constData(), name.size());
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ::close(fd);
    }
    QVERIFY(QFileInfo::exists(QString::fromUtf8(name)));

    auto first = StartWindow();
    QVERIFY(first->ListeningForPaths());
    // A second window of the same user leaves the running one in charge.
    auto second = StartWindow();
    QVERIFY(!second->ListeningForPaths());
    QVERIFY(first->ListeningForPaths());

    const QString book = env.MakeBook(QStringLiteral("a.epub"));
    QLocalSocket socket;
    socket.connectToServer(pathmessage::ServerName());
    QVERIFY(socket.waitForConnected(3000));
    socket.write(pathmessage::EncodeMessage(pathmessage::EncodePayload(book)));
    QTRY_COMPARE(RowPaths(*first), QStringList{book});
    QCOMPARE(RowPaths(*second), QStringList{});
}

void IntakeTest::fileNamesShowAsWritten_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("tags") << QStringLiteral("<b>Bold <i>title <br>.epub");
    QTest::newRow("entity and comment") << QStringLiteral("<p>Tom &amp; Jerry<!-- 2 -->.epub");
}

// A file's name is shown as it stands wherever the window shows it: in the splash window and in
// both status panes.
void IntakeTest::fileNamesShowAsWritten()
{
    QFETCH(QString, name);
    AppTestEnv env;
    env.StoreOutputDir(env.MakeDir(QStringLiteral("out")));
    const QString book = env.MakeFile(QStringLiteral("in/") + name, "not a zip archive");
    TSplash splash;
    auto form = StartWindow({}, &splash);

    form->AddFileToList(book);
    QCOMPARE(DisplayedText(splash.Label3), name);
    QCOMPARE(DisplayedText(form->RzStatusPane1), name);

    // The second pane names the book of the row just handled while the pass goes on.
    QString duringPass;
    QTimer::singleShot(0, form.get(), [&] { duringPass = DisplayedText(form->RzStatusPane2); });
    form->RzToolButton1->click();
    QCOMPARE(duringPass, name);
}

VARNOK_WINDOW_TEST(IntakeTest)
#include "IntakeTest.moc"
