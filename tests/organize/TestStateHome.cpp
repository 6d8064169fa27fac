// The passes of these tests write their journals below a folder of the test process, never to
// the user's own state folder.

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

namespace {

struct StateHome {
    StateHome() { qputenv("XDG_STATE_HOME", QFile::encodeName(folder.path())); }
    QTemporaryDir folder;
};

const StateHome g_stateHome;

}  // namespace
