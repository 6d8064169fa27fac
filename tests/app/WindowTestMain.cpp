// The program that holds every window test class.
//
//   varnok_window_tests CLASS [QtTest options...]   runs one class, as its own program did
//   varnok_window_tests --list                      names the classes
//   varnok_window_tests [QtTest options...]         runs every class, each in a child process
//
// A class always runs in a process of its own, with a fresh QApplication: the window keeps state
// in statics (the dialog script, the program folder, the local server's name), so running two
// classes in one process would let one test see what another left behind.

#include "WindowTests.h"

#include <QApplication>
#include <QTest>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace windowtests {

namespace {

std::map<std::string, Factory>& Classes()
{
    static std::map<std::string, Factory> classes;
    return classes;
}

// What QTEST_MAIN does for a Widgets test, for one class.
int RunClass(Factory make, int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);
    const std::unique_ptr<QObject> test = make();
    return QTest::qExec(test.get(), argc, argv);
}

// Runs self with CLASS in front of the other arguments and waits for it; its exit status, or 128
// plus the signal that ended it.
int RunChild(const char* self, const std::string& name, int argc, char** argv)
{
    std::vector<char*> args;
    args.push_back(argv[0]);
    args.push_back(const_cast<char*>(name.c_str()));
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("fork");
        return 1;
    }
    if (child == 0) {
        ::execv(self, args.data());
        std::perror("execv");
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return 1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

}  // namespace

bool Register(const char* name, Factory make)
{
    Classes().emplace(name, make);
    return true;
}

}  // namespace windowtests

int main(int argc, char** argv)
{
    using namespace windowtests;
    auto& classes = Classes();
    if (argc > 1 && std::strcmp(argv[1], "--list") == 0) {
        for (const auto& entry : classes) std::printf("%s\n", entry.first.c_str());
        return 0;
    }
    if (argc > 1 && argv[1][0] != '-') {
        const auto found = classes.find(argv[1]);
        if (found == classes.end()) {
            std::fprintf(stderr, "%s: no window test class named %s (--list names them)\n", argv[0], argv[1]);
            return 2;
        }
        // The class's name stands where the program's name stood; QtTest sees only its own options.
        argv[1] = argv[0];
        return RunClass(found->second, argc - 1, argv + 1);
    }
    std::vector<std::string> failed;
    for (const auto& entry : classes) {
        if (RunChild("/proc/self/exe", entry.first, argc, argv) != 0) failed.push_back(entry.first);
    }
    if (!failed.empty()) {
        std::fprintf(stderr, "window test classes that failed:");
        for (const auto& name : failed) std::fprintf(stderr, " %s", name.c_str());
        std::fprintf(stderr, "\n");
        return 1;
    }
    return 0;
}
