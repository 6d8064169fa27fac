/*
 * Routes metadata error reports either to the innermost capture alive on the calling thread or,
 * prefixed with "Hiba", to the process-wide hook, and to stderr when no hook is installed.
 * Captures form a per-thread stack: each remembers the one it replaced and restores it when
 * destroyed, so they must end in reverse order of creation.
 */
#include "epub/MetadataErrorHook.h"

#include <cstdio>
#include <utility>

namespace {

MetadataErrorHook& InstalledHook()
{
    static MetadataErrorHook hook;
    return hook;
}

thread_local MetadataErrorCapture* t_capture = nullptr;

void WriteToStderr(const QString& text)
{
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

}  // namespace

void SetMetadataErrorHook(MetadataErrorHook hook)
{
    InstalledHook() = std::move(hook);
}

MetadataErrorCapture::MetadataErrorCapture() : m_previous(t_capture)
{
    t_capture = this;
}

MetadataErrorCapture::~MetadataErrorCapture()
{
    t_capture = m_previous;
}

QStringList MetadataErrorCapture::Take()
{
    // Empties the list, so a later Take returns only newer reports.
    return std::exchange(m_messages, {});
}

void ReportMetadataError(const QString& message)
{
    if (t_capture) {
        t_capture->m_messages << message;
        return;
    }
    const QString text = QStringLiteral("Hiba\r\n") + message;
    const MetadataErrorHook& hook = InstalledHook();
    if (hook)
        hook(text);
    else
        WriteToStderr(text);
}
