#include "run/Console.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

volatile std::sig_atomic_t g_organizeInterrupted = 0;

namespace {

Language g_language = Language::Hungarian;

// Written straight to the descriptor: a signal that interrupts the write (organize handles
// Ctrl-C without restarting calls) must not cost a line, but a reader that takes nothing (a
// full pipe) must not hold up a command that was told to stop.
void Write(FILE* stream, const QByteArray& bytes)
{
    std::fflush(stream);
    const int fd = ::fileno(stream);
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR && !g_organizeInterrupted) continue;
            return;
        }
        data += written;
        left -= written;
    }
}

}  // namespace

void SetEnglishMessages(bool english)
{
    g_language = LanguageOf(english);
}

bool EnglishMessages()
{
    return g_language == Language::English;
}

QString Text(Msg msg)
{
    return Message(msg, g_language);
}

void PrintOut(const QString& text)
{
    Write(stdout, text.toUtf8());
}

void PrintErr(const QString& text)
{
    Write(stderr, text.toUtf8());
}

void PrintOutUtf8(const QByteArray& text)
{
    Write(stdout, text);
}

void Complain(const QString& command, const QString& message)
{
    const QString prefix = command.isEmpty() ? QStringLiteral("varnok-cli: ")
                                             : QStringLiteral("varnok-cli %1: ").arg(command);
    PrintErr(prefix + EscapeControls(message) + QLatin1Char('\n'));
}

QString EscapeControls(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'\t': escaped += QLatin1String("\\t"); continue;
        case u'\n': escaped += QLatin1String("\\n"); continue;
        case u'\r': escaped += QLatin1String("\\r"); continue;
        case u'\\': escaped += QLatin1String("\\\\"); continue;
        default: break;
        }
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            escaped += QStringLiteral("\\x%1").arg(static_cast<unsigned>(u), 2, 16, QLatin1Char('0'));
        else if (u >= 0xDC80 && u <= 0xDCFF)  // a byte of a name that is not UTF-8 (NativePath.h)
            escaped += QStringLiteral("\\x%1").arg(static_cast<unsigned>(u - 0xDC00), 2, 16, QLatin1Char('0'));
        else
            escaped += c;
    }
    return escaped;
}

QString HomeShortened(const QString& path)
{
    const QString home = QDir::homePath();
    if (home.isEmpty() || home == QLatin1String("/")) return path;
    if (path == home) return QStringLiteral("~");
    if (path.startsWith(home + QLatin1Char('/'))) return QLatin1Char('~') + path.mid(home.size());
    return path;
}
