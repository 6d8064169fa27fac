/*
 * Converts between the bytes of system paths and QString so that any byte string survives the
 * round trip. Bytes that do not form valid UTF-8 each become one lone low surrogate from U+DC80 to
 * U+DCFF, and Native turns those units back into single bytes. FromNative decodes runs of valid
 * UTF-8 between such bytes, and Native encodes the runs between raw units. The other helpers pass
 * system paths through these two conversions.
 */
#include "organize/NativePath.h"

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

// The length of the valid UTF-8 sequence at text (of up to left bytes), or 0 when there is none:
// overlong forms, surrogates and code points past U+10FFFF are not valid.
int ValidSequence(const unsigned char* text, qsizetype left)
{
    const unsigned char lead = text[0];
    int length;
    char32_t point;
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07;
    } else {
        return 0;
    }
    if (left < length) return 0;
    for (int i = 1; i < length; ++i) {
        if ((text[i] & 0xC0) != 0x80) return 0;
        point = point << 6 | (text[i] & 0x3F);
    }
    // Rejecting encoded surrogates means valid input never decodes to U+DC80–U+DCFF, so every such
    // unit Native meets stands for a raw byte.
    if (length == 3 && (point < 0x800 || (point >= 0xD800 && point <= 0xDFFF))) return 0;
    if (length == 4 && (point < 0x10000 || point > 0x10FFFF)) return 0;
    return length;
}

}  // namespace

QByteArray Native(const QString& path)
{
    if (!HasRawBytes(path)) return path.toUtf8();
    QByteArray bytes;
    // Each UTF-16 unit takes at most three UTF-8 bytes.
    bytes.reserve(path.size() * 3);
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t unit = path[i].unicode();
        if (!IsRaw(unit)) continue;
        bytes += QStringView(path).mid(runStart, i - runStart).toUtf8();
        // For example, U+DCE9 gives 0xDCE9 − 0xDC80 + 0x80 = 0xE9.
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
        // For example, in the bytes "a\xE9b" the lead 0xE9 asks for three bytes, but 'b' is not a
        // continuation byte. So 0xE9 alone becomes U+DCE9, and 'b' starts the next run.
        const int length = ValidSequence(text + i, size - i);
        if (length > 0) {
            i += length;
            continue;
        }
        if (!raw) result.reserve(size);
        raw = true;
        result += QString::fromUtf8(path.constData() + runStart, i - runStart);
        result += QChar(static_cast<char16_t>(kRawFirst + (text[i] - 0x80)));
        runStart = ++i;
    }
    // No invalid byte was met, so the whole input decodes at once.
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
    // When getcwd fails, for example on a path longer than the buffer, the current path comes from
    // Qt instead.
    if (::getcwd(buffer, sizeof buffer)) return FromNative(buffer);
    return QDir::currentPath();
}

QString AbsolutePath(const QString& path)
{
    return QDir::cleanPath(path.startsWith(QLatin1Char('/')) ? path : CurrentFolder() + QLatin1Char('/') + path);
}

QString CanonicalPath(const QString& path)
{
    // With a null buffer realpath allocates the result, which is freed once converted; an empty
    // string means the path could not be resolved.
    char* resolved = ::realpath(Native(path).constData(), nullptr);
    if (!resolved) return {};
    const QString text = FromNative(resolved);
    std::free(resolved);
    return text;
}
