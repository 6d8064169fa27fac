/*
 * Converts paths between QString text and the bytes system calls take, keeping each byte that is
 * not valid UTF-8 as a lone surrogate in U+DC80..U+DCFF. Native turns each surrogate back into its
 * byte and the text between into UTF-8, while FromNative decodes valid runs with Qt and maps each
 * rejected byte to a surrogate. The remaining helpers build on these two.
 */
#include "organize/fs/NativePath.h"

#include "base/Utf8Sequence.h"

#include <QDir>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

constexpr char16_t kRawFirst = 0xDC80;  // the byte 0x80
constexpr char16_t kRawLast = 0xDCFF;   // the byte 0xFF

bool IsRaw(char16_t unit)
{
    return unit >= kRawFirst && unit <= kRawLast;
}

}  // namespace

QByteArray Native(const QString& path)
{
    if (!HasRawBytes(path)) return path.toUtf8();
    QByteArray bytes;
    // Room for the worst case: one UTF-16 unit of the Basic Multilingual Plane becomes at most
    // three UTF-8 bytes.
    bytes.reserve(path.size() * 3);
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t unit = path[i].unicode();
        if (!IsRaw(unit)) continue;
        bytes += QStringView(path).mid(runStart, i - runStart).toUtf8();
        // Example: U+DCE9 gives 0xDCE9 - 0xDC80 + 0x80 = 0xE9.
        bytes += static_cast<char>(unit - kRawFirst + 0x80);
        runStart = i + 1;
    }
    bytes += QStringView(path).mid(runStart).toUtf8();
    return bytes;
}

QString FromNative(const QByteArray& path)
{
    const auto* text = reinterpret_cast<const unsigned char*>(path.constData());
    const qsizetype size = path.size();
    QString result;
    qsizetype runStart = 0;  // start of the valid UTF-8 not yet decoded
    bool raw = false;
    for (qsizetype i = 0; i < size;) {
        if (text[i] < 0x80) {
            ++i;
            continue;
        }
        // Bytes below 0x80 were passed above; here a length of 0 means no valid sequence begins at
        // i, so that one byte alone becomes raw.
        const auto length = static_cast<qsizetype>(DecodeUtf8(text + i, static_cast<std::size_t>(size - i)).length);
        if (length > 0) {
            i += length;
            continue;
        }
        if (!raw) result.reserve(size);
        raw = true;
        result += QString::fromUtf8(path.constData() + runStart, i - runStart);
        // Example: the byte 0xE9 becomes 0xDC80 + (0xE9 - 0x80) = U+DCE9, which Native maps back
        // to 0xE9.
        result += QChar(static_cast<char16_t>(kRawFirst + (text[i] - 0x80)));
        runStart = ++i;
    }
    // Nothing raw was met, so the whole path is valid UTF-8 and decodes in one call.
    if (!raw) return QString::fromUtf8(path);
    result += QString::fromUtf8(path.constData() + runStart, size - runStart);
    return result;
}

QString FromNative(const char* path)
{
    return FromNative(QByteArray::fromRawData(path, static_cast<qsizetype>(std::strlen(path))));
}

bool HasRawBytes(QStringView path)
{
    for (const QChar c : path)
        if (IsRaw(c.unicode())) return true;
    return false;
}

QStringList NativeArguments(int argc, const char* const* argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << FromNative(argv[i]);
    return arguments;
}

QString CurrentFolder()
{
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer)) return FromNative(buffer);
    // Reached when getcwd fails, for instance on a folder path longer than the buffer; the Qt
    // answer then decodes lossily.
    return QDir::currentPath();
}

QString AbsolutePath(const QString& path)
{
    return QDir::cleanPath(path.startsWith(QLatin1Char('/')) ? path : CurrentFolder() + QLatin1Char('/') + path);
}

QString CanonicalPath(const QString& path)
{
    // With a null buffer realpath allocates the result itself, so it is released with free after
    // decoding.
    char* resolved = ::realpath(Native(path).constData(), nullptr);
    if (!resolved) return {};
    const QString text = FromNative(resolved);
    std::free(resolved);
    return text;
}
