// What the window's local socket receives from another process: a stream of messages, each a
// 32-bit little-endian byte count and a UTF-16 path with its terminating zero. The input is the
// stream; its first byte chooses how it arrives in pieces. Properties: the paths taken do not
// depend on how the stream is cut into pieces; nothing is read from a message that claims more
// than the largest allowed; what is kept for later is only the start of one message; and a path
// encoded and decoded again is the same path.

#include "shell/PathMessage.h"

#include "FuzzCheck.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>

namespace {

struct Received {
    QList<QString> paths;
    bool refused = false;
    QByteArray left;
};

Received Feed(const QByteArray& stream, qsizetype piece)
{
    Received r;
    for (qsizetype at = 0; at < stream.size() && !r.refused; at += piece) {
        r.left += stream.mid(at, piece);
        r.refused = !pathmessage::TakeMessages(r.left, r.paths);
        if (!r.refused) {
            // Only the start of a message waits: its count, or fewer bytes than it names.
            FUZZ_CHECK(r.left.size() < 4 ||
                       r.left.size() < 4 + qsizetype(qFromLittleEndian<quint32>(r.left.constData())));
        }
    }
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const qsizetype piece = 1 + data[0];
    const QByteArray stream(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    const Received whole = Feed(stream, stream.size() + 1);
    const Received pieces = Feed(stream, piece);
    FUZZ_CHECK(pieces.paths == whole.paths);
    FUZZ_CHECK(pieces.refused == whole.refused);
    if (!whole.refused) FUZZ_CHECK(pieces.left == whole.left);

    for (const QString& path : whole.paths) {
        FUZZ_CHECK(qsizetype(path.size()) * 2 + 2 <= qsizetype(pathmessage::kMaxPayloadBytes));
        const QByteArray message = pathmessage::EncodeMessage(pathmessage::EncodePayload(path));
        QByteArray buffer = message;
        QList<QString> again;
        FUZZ_CHECK(pathmessage::TakeMessages(buffer, again));
        FUZZ_CHECK(buffer.isEmpty());
        FUZZ_CHECK(again.size() == 1 && again.front() == path);
    }
    return 0;
}
