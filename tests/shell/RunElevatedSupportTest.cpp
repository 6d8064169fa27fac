/*
 * Checks the elevation support: which arguments count as the marker switch, how arguments are
 * quoted, joined and split again, how OS errors read, and how a handler's result or exception
 * becomes the exit code. The handler lives in the process-wide slot OnElevateProc, so tests that
 * assign it use the HandlerSlot fixture to put back what they found. Tests that need root rights
 * skip themselves or expect access denied when run without them.
 */
#include "ShellTestSupport.h"

#include "shell/CommandLine.h"
#include "shell/RunElevatedSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace shelltest;

namespace {

// Argument 0 of every list built here. No expected joined string contains it, so the functions
// under test skip index 0.
const QString kProgram = QStringLiteral("/opt/varnok/varnok");

// Keeps the process-wide handler slot as each test found it.
class HandlerSlot : public ::testing::Test {
protected:
    // SetUp runs before the body assigns a handler, and TearDown runs even after a failed
    // assertion, so no test's handler reaches the next test.
    void SetUp() override { m_saved = OnElevateProc; }
    void TearDown() override { OnElevateProc = m_saved; }

private:
    ElevatedTaskProc m_saved = nullptr;
};

TEST(ElevationMarker, IsThirtyTwoUpperCaseHexDigits)
{
    // The anchors make a marker that is one character longer or shorter fail too.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(QLatin1String(ElevationMarker)).hasMatch())
        << ElevationMarker;
}

TEST(IsMarkerSwitch, RecognisesSlashOrDashInAnyCaseAndNothingElse)
{
    const QString marker = QLatin1String(ElevationMarker);
    // Only a single '/' or '-' followed by exactly the marker counts, with case ignored. The
    // fourth case lower-cases just its first ten characters, giving mixed case.
    const struct {
        QString arg;
        bool expected;
    } cases[] = {
        {Marker(QLatin1Char('/')), true},
        {Marker(QLatin1Char('-')), true},
        {Marker(QLatin1Char('/'), true), true},
        {QStringLiteral("-") + marker.left(10).toLower() + marker.mid(10), true},
        {marker, false},                          // no leading switch character
        {QStringLiteral("--") + marker, false},   // two dashes
        {QStringLiteral("\\") + marker, false},   // backslash is no switch character here
        {Marker() + QStringLiteral("0"), false},  // longer
        {Marker().chopped(1), false},             // shorter
        {QStringLiteral("/"), false},
        {QString(), false},
    };
    // The argument is printed so a failing row can be told apart.
    for (const auto& c : cases) EXPECT_EQ(IsMarkerSwitch(c.arg), c.expected) << c.arg.toStdString();
}

TEST(QuotedParam, QuotesOnlyArgumentsWithASpace)
{
    // Seven entries, indices 0 to 6, so index 7 below lies one past the end.
    const QStringList args{kProgram,
                           QStringLiteral("plain"),
                           QStringLiteral("two words"),
                           QStringLiteral("say \"hi\" now"),
                           QStringLiteral("a\"b"),
                           QStringLiteral("tab\there"),
                           QString()};
    // Only a space triggers quoting, not a tab. Inside a quoted argument each quote is doubled, so
    // say "hi" now becomes "say ""hi"" now".
    const struct {
        int index;
        QString expected;
    } cases[] = {
        {1, QStringLiteral("plain")},
        {2, QStringLiteral("\"two words\"")},
        {3, QStringLiteral("\"say \"\"hi\"\" now\"")},
        {4, QStringLiteral("a\"b")},  // a quote without a space stays as it is
        {5, QStringLiteral("tab\there")},
        {6, QString()},
        {7, QString()},  // past the last argument
        {-1, QString()},
    };
    for (const auto& c : cases) EXPECT_EQ(QuotedParam(args, c.index), c.expected) << c.index;
}

TEST(ElevatedTaskParams, DropsEveryMarkerAndJoinsTheRest)
{
    // Argument 0 and every marker switch in any case are dropped. The rest are joined with single
    // spaces and quoted as QuotedParam quotes them. Control characters at the ends of the result
    // are trimmed.
    const struct {
        QStringList args;
        QString expected;
    } cases[] = {
        {{Marker(), QStringLiteral("/register_global_file_associations")},
         QStringLiteral("/register_global_file_associations")},
        {{QStringLiteral("x"), Marker(QLatin1Char('-'), true), QStringLiteral("y"), Marker()}, QStringLiteral("x y")},
        {{Marker(), QStringLiteral("two words"), QStringLiteral("q\"uote")}, QStringLiteral("\"two words\" q\"uote")},
        {{QStringLiteral("it's \"here\" now")}, QStringLiteral("\"it's \"\"here\"\" now\"")},
        {{Marker(), Marker(QLatin1Char('-'))}, QString()},
        {{QLatin1String(ElevationMarker)}, QLatin1String(ElevationMarker)},  // no switch character
        {{Marker() + QStringLiteral("X")}, Marker() + QStringLiteral("X")},
        {{QStringLiteral("a\t")}, QStringLiteral("a")},  // control characters at the ends go
        {{}, QString()},
    };
    for (const auto& c : cases) {
        // Prepended because ElevatedTaskParams always skips the first entry.
        const QStringList args = QStringList{kProgram} + c.args;
        EXPECT_EQ(ElevatedTaskParams(args), c.expected) << args.join(QLatin1Char('|')).toStdString();
    }
}

TEST(SplitArguments, GivesBackTheArgumentsElevatedTaskParamsJoined)
{
    // Each list must survive the join unchanged. This includes spaces inside a quoted argument, as
    // in "  padded  ", and non-ASCII text.
    const QList<QStringList> cases = {
        {QStringLiteral("/register_global_file_associations")},
        {QStringLiteral("one"), QStringLiteral("two words"), QStringLiteral("three")},
        {QStringLiteral("quote \"inside\" here"), QStringLiteral("x")},
        {QStringLiteral("  padded  "), QStringLiteral("mid")},
        {QStringLiteral("\u00E1rv\u00EDzt\u0171r\u0151 t\u00FCk\u00F6rf\u00FAr\u00F3g\u00E9p")},
    };
    for (const QStringList& args : cases) {
        const QString joined = ElevatedTaskParams(QStringList{kProgram} + args);
        EXPECT_EQ(SplitArguments(joined), args) << joined.toStdString();
    }
    // Runs of spaces and tabs separate arguments and never yield empty ones.
    EXPECT_EQ(SplitArguments(QStringLiteral("  a \t b  ")), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_TRUE(SplitArguments(QStringLiteral("   ")).isEmpty());
}

TEST(OsError, MessageHoldsTheCodeAndTheSystemText)
{
    // The code is printed as a signed 32-bit number: 0x80004005 is 2147500037, and minus 2^32 that
    // gives -2147467259. A code the system has no text for leaves nothing after the line break.
    // Code 0 gets a generic message with no code.
    const struct {
        quint32 code;
        QString message;
    } cases[] = {
        {5, QStringLiteral("System Error.  Code: 5.\r\nAccess is denied.")},
        {31, QStringLiteral("System Error.  Code: 31.\r\nA device attached to the system is not functioning.")},
        {127, QStringLiteral("System Error.  Code: 127.\r\nThe specified procedure could not be found.")},
        {1223, QStringLiteral("System Error.  Code: 1223.\r\nThe operation was canceled by the user.")},
        {2, QStringLiteral("System Error.  Code: 2.\r\nThe system cannot find the file specified.")},
        {0x80004005u, QStringLiteral("System Error.  Code: -2147467259.\r\nUnspecified error")},
        {987654, QStringLiteral("System Error.  Code: 987654.\r\n")},
        {0, QStringLiteral("A call to an OS function failed")},
    };
    for (const auto& c : cases) {
        try {
            // Every code, 0 included, must throw, and error.code keeps the unsigned value.
            RaiseLastOSError(c.code);
            ADD_FAILURE() << "no exception for " << c.code;
        } catch (const OsError& error) {
            EXPECT_EQ(error.code, c.code);
            EXPECT_EQ(QString::fromStdString(error.what()), c.message);
        }
    }
}

// Handlers for the start-up mapping; plain functions, as the handler slot holds.
QString g_receivedParams;
// Stores what it received for HandlerReceivesTheArgumentsWithoutTheMarker. The slot takes plain
// functions only, so the state sits in globals.
quint32 ReturnsZero(const QString& params)
{
    g_receivedParams = params;
    return 0;
}
quint32 Returns42(const QString&)
{
    return 42;
}
quint32 ReturnsStillActive(const QString&)
{
    return kStillActive;
}
quint32 ReturnsWide(const QString&)
{
    return 0xC0000005u;
}
quint32 ThrowsAbort(const QString&)
{
    throw SilentAbort();
}
quint32 ThrowsCom(const QString&)
{
    throw ComError(QStringLiteral("E_FAIL"), 0x80004005u);
}
quint32 ThrowsComSuccess(const QString&)
{
    throw ComError(QStringLiteral("odd"), 0);
}
quint32 ThrowsOs(const QString&)
{
    // Leaves only through the OsError that RaiseLastOSError throws.
    RaiseLastOSError(kErrorAccessDenied);
}
quint32 ThrowsOsZero(const QString&)
{
    RaiseLastOSError(0);
}
quint32 ThrowsOther(const QString&)
{
    throw std::runtime_error("boom");
}
quint32 ThrowsInt(const QString&)
{
    throw 7;
}

using ElevatedStart = HandlerSlot;

TEST_F(ElevatedStart, MapsHandlerResultsAndExceptionsToTheExitCode)
{
    // Returned values pass through unchanged, except kStillActive. A ComError or OsError keeps its
    // own code unless that code is 0. Anything else thrown becomes kErrorGenFailure, and an empty
    // slot gives kErrorProcNotFound.
    const struct {
        const char* name;
        ElevatedTaskProc handler;
        quint32 expected;
    } cases[] = {
        {"success", ReturnsZero, 0},
        {"any value", Returns42, 42},
        {"still active never leaks", ReturnsStillActive, kErrorGenFailure},
        {"wide value", ReturnsWide, 0xC0000005u},
        {"silent abort", ThrowsAbort, kErrorCancelled},
        {"COM error", ThrowsCom, 0x80004005u},
        {"COM error claiming success", ThrowsComSuccess, kErrorGenFailure},
        {"OS error keeps its code", ThrowsOs, kErrorAccessDenied},
        {"OS error without code", ThrowsOsZero, kErrorGenFailure},
        {"other exception", ThrowsOther, kErrorGenFailure},
        {"non-standard exception", ThrowsInt, kErrorGenFailure},
        {"no handler", nullptr, kErrorProcNotFound},
    };
    // The marker sits at index 1, so ElevatedStartCode must find it past the program.
    const QStringList args{kProgram, Marker(), QStringLiteral("/action")};
    for (const auto& c : cases) {
        OnElevateProc = c.handler;
        // Without root rights the handler is never called and the code is always 5.
        const quint32 expected = RunningAsRoot() ? c.expected : kErrorAccessDenied;
        EXPECT_EQ(ElevatedStartCode(args), expected) << c.name;
    }
}

TEST_F(ElevatedStart, HandlerReceivesTheArgumentsWithoutTheMarker)
{
    if (!RunningAsRoot()) GTEST_SKIP() << "the handler runs only with root rights";
    OnElevateProc = ReturnsZero;
    g_receivedParams.clear();
    // The marker in the middle is dropped, and the argument with a space comes through quoted.
    EXPECT_EQ(ElevatedStartCode(
                  {kProgram, QStringLiteral("first"), Marker(QLatin1Char('-'), true), QStringLiteral("with space")}),
              0u);
    EXPECT_EQ(g_receivedParams, QStringLiteral("first \"with space\""));
}

// Set only if the handler runs, so it shows whether CheckElevatedStart acted.
bool g_handlerCalled = false;
quint32 RecordsTheCall(const QString&)
{
    g_handlerCalled = true;
    return 0;
}

TEST_F(ElevatedStart, ReturnsWhenNoArgumentIsTheMarker)
{
    OnElevateProc = RecordsTheCall;
    g_handlerCalled = false;
    // Argument 0 is the program itself and never counts as the switch.
    QByteArray program = Marker().toUtf8();
    QByteArray action("/register_global_file_associations");
    // Lacks a switch character, so by the IsMarkerSwitch cases it is not the marker.
    QByteArray bare(ElevationMarker);
    // Ends with a null pointer as main's argv does. The count of 3 excludes it.
    char* argv[] = {program.data(), action.data(), bare.data(), nullptr};
    CheckElevatedStart(3, argv);
    // Had it taken any argument for the marker, the process would have ended inside the call.
    EXPECT_FALSE(g_handlerCalled);
}

using RunElevatedInProcess = HandlerSlot;

TEST_F(RunElevatedInProcess, WithoutHandlerIsAProgrammingError)
{
    OnElevateProc = nullptr;
    try {
        // An empty slot must throw AssertionFailed, so a missing handler cannot go unnoticed.
        RunElevated(QStringLiteral("/x"), [] {});
        ADD_FAILURE() << "no exception";
    } catch (const AssertionFailed& error) {
        EXPECT_TRUE(QString::fromStdString(error.what())
                        .startsWith(QStringLiteral("OnElevateProc must be assigned before calling RunElevated")));
    }
}

// Gives 7 only when the parameters arrive exactly as "/seven", so a 7 proves they were passed on
// unchanged.
quint32 Returns7(const QString& params)
{
    return params == QLatin1String("/seven") ? 7 : 99;
}

TEST_F(RunElevatedInProcess, AlreadyElevatedRunsTheHandlerWithoutASecondCopy)
{
    if (!RunningAsRoot()) GTEST_SKIP() << "needs root rights";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString launched = dir.filePath(QStringLiteral("launched"));
    const QString launcher = dir.filePath(QStringLiteral("pkexec"));
    // If this script is ever run, it creates the file "launched". kPkexecEnvVar points at it, so
    // any start of a second copy would leave that file behind.
    WriteTextFile(launcher, QStringLiteral("#!/bin/sh\ntouch '%1'\nexit 0\n").arg(launched).toUtf8(), true);
    ScopedEnv env(kPkexecEnvVar, launcher);

    OnElevateProc = Returns7;
    int waits = 0;
    // waits counts calls of the wait callback; staying at 0 shows nothing was waited for.
    EXPECT_EQ(RunElevated(QStringLiteral("/seven"), [&waits] { ++waits; }), 7u);
    EXPECT_EQ(waits, 0);
    EXPECT_FALSE(QFile::exists(launched));

    // Exceptions of the handler reach the caller unchanged.
    OnElevateProc = ThrowsCom;
    // The ComError must come out of RunElevated itself, not be mapped to an exit code as
    // ElevatedStartCode maps it.
    EXPECT_THROW(RunElevated(QStringLiteral("/seven"), [] {}), ComError);
    EXPECT_FALSE(QFile::exists(launched));
}

TEST(OwnExecutablePath, IsTheRunningTestProgram)
{
    const QString path = OwnExecutablePath();
    // The result must be an absolute path naming this test binary, since the registered entries
    // start that path.
    EXPECT_TRUE(path.startsWith(QLatin1Char('/')));
    EXPECT_TRUE(path.endsWith(QStringLiteral("/shell_tests"))) << path.toStdString();
}

}  // namespace
