#include "epub/MetadataErrorHook.h"

#include <cstdio>
#include <utility>

namespace {

MetadataErrorHook& InstalledHook()
{
    static MetadataErrorHook hook;
    return hook;
}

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

void ReportMetadataError(const QString& message)
{
    const QString text = QStringLiteral("Hiba\r\n") + message;
    const MetadataErrorHook& hook = InstalledHook();
    if (hook)
        hook(text);
    else
        WriteToStderr(text);
}
