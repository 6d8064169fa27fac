/*
 * Writes the CLI's output and complaints, and keeps the process-wide choice between Hungarian and
 * English texts. Every write is sent as UTF-8 and flushed at once, so output and complaints appear
 * in the order they were written. Complaints pass through EscapeControls, so control characters in
 * paths or messages cannot break or recolour lines.
 */
#include "Console.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// SetEnglishMessages sets this flag, and Tr and EnglishMessages read it; false means Hungarian.
bool g_english = false;

void Write(FILE* stream, const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

}  // namespace

void SetEnglishMessages(bool english)
{
    g_english = english;
}

bool EnglishMessages()
{
    return g_english;
}

QString Tr(const char* hungarian, const char* english)
{
    return QString::fromUtf8(g_english ? english : hungarian);
}

QString OpenFailure(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    // An empty result means the file opened for reading; the descriptor is closed at once.
    if (fd < 0) return SystemReason(errno);
    ::close(fd);
    return {};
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
    const QString prefix = command.isEmpty() ? QStringLiteral("varnok-cli: ") : QStringLiteral("varnok-cli %1: ").arg(command);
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
        // C0 controls, DEL and the C1 range become \xNN in two lowercase hex digits: ESC (0x1B)
        // gives \x1b.
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            escaped += QStringLiteral("\\x%1").arg(static_cast<unsigned>(u), 2, 16, QLatin1Char('0'));
        else
            escaped += c;
    }
    return escaped;
}
