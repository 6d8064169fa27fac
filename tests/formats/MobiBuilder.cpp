#include "MobiBuilder.h"

namespace mobitest {

namespace {

QByteArray Be16(std::uint32_t value)
{
    QByteArray bytes(2, '\0');
    bytes[0] = static_cast<char>((value >> 8) & 0xFF);
    bytes[1] = static_cast<char>(value & 0xFF);
    return bytes;
}

QByteArray Be32(std::uint32_t value)
{
    return Be16(value >> 16) + Be16(value & 0xFFFF);
}

QByteArray Exth(const Part& part, std::uint32_t kf8Boundary)
{
    QByteArray records;
    std::uint32_t count = 0;
    auto add = [&](std::uint32_t tag, const QByteArray& value) {
        records += Be32(tag) + Be32(static_cast<std::uint32_t>(value.size() + 8)) + value;
        ++count;
    };
    for (const auto& [tag, value] : part.exth) add(tag, value);
    if (kf8Boundary) add(121, Number(kf8Boundary));
    QByteArray block = "EXTH" + Be32(static_cast<std::uint32_t>(12 + records.size())) + Be32(count) + records;
    while (block.size() % 4) block += '\0';
    return block;
}

// Record 0 of a part whose text is record firstText and whose images start at record firstImage
// (both counted from the part's own record 0, as libmobi counts them for a KF8 part).
QByteArray RecordZero(const Part& part, std::uint32_t textLength, std::uint32_t firstImage, std::uint32_t kf8Boundary)
{
    const std::uint32_t headerLength = part.version >= 8 ? 264 : 232;
    QByteArray r;
    r += Be16(1) + Be16(0) + Be32(textLength) + Be16(1) + Be16(4096) + Be16(0) + Be16(0);
    QByteArray mobi = "MOBI" + Be32(headerLength) + Be32(2) + Be32(65001) + Be32(0x1234) +
        Be32(static_cast<std::uint32_t>(part.version));
    for (int i = 0; i < 10; ++i) mobi += Be32(0xFFFFFFFF);  // 40..79: no indices
    const QByteArray exth = Exth(part, kf8Boundary);
    const std::uint32_t nameOffset = 16 + headerLength + static_cast<std::uint32_t>(exth.size());
    mobi += Be32(2);  // 80: first record after the text
    mobi += Be32(nameOffset) + Be32(static_cast<std::uint32_t>(part.fullName.size()));               // 84, 88
    mobi += Be32(part.locale) + Be32(0) + Be32(0) + Be32(static_cast<std::uint32_t>(part.version));  // 92..107
    mobi += Be32(part.images.empty() ? 0xFFFFFFFF : firstImage);                // 108: first image record
    mobi += Be32(0) + Be32(0) + Be32(0xFFFFFFFF) + Be32(0);                     // 112..127: no Huffman, no DATP
    mobi += Be32(0x40);                                                         // 128: an EXTH block follows
    mobi += QByteArray(32, '\0');                                               // 132..163
    mobi += Be32(0xFFFFFFFF) + Be32(0xFFFFFFFF) + Be32(0) + Be32(0) + Be32(0);  // 164..183: no DRM
    mobi += QByteArray(8, '\0');                                                // 184..191
    if (part.version >= 8) {
        mobi += Be32(0xFFFFFFFF) + Be32(0);  // 192: no FDST
    } else {
        mobi += Be16(1) + Be16(1) + Be32(1);  // 192: the text is record 1 alone
    }
    while (static_cast<std::uint32_t>(mobi.size()) < headerLength) mobi += Be32(0xFFFFFFFF);  // indices not present
    mobi.truncate(static_cast<qsizetype>(headerLength));
    // 240..243 of the record (224 of the header): two fill bytes and the extra flags, which say
    // whether text records carry trailing entries; none do here.
    mobi.replace(224, 4, QByteArray(4, '\0'));
    r += mobi + exth + part.fullName + QByteArray(2, '\0');
    return r;
}

QByteArray Database(const QByteArray& name, const std::vector<QByteArray>& records)
{
    QByteArray header = name.left(31).leftJustified(32, '\0');
    header += Be16(0) + Be16(0) + Be32(0) + Be32(0) + Be32(0) + Be32(0) + Be32(0) + Be32(0);
    header += "BOOKMOBI" + Be32(static_cast<std::uint32_t>(2 * records.size())) + Be32(0) +
        Be16(static_cast<std::uint32_t>(records.size()));
    std::uint32_t offset = static_cast<std::uint32_t>(header.size() + 8 * records.size() + 2);
    QByteArray list;
    for (std::size_t i = 0; i < records.size(); ++i) {
        list += Be32(offset) + Be32(static_cast<std::uint32_t>(2 * i));  // attributes 0, id 2i
        offset += static_cast<std::uint32_t>(records[i].size());
    }
    QByteArray file = header + list + QByteArray(2, '\0');
    for (const QByteArray& record : records) file += record;
    return file;
}

const QByteArray kText = "<html><body><p>Text.</p></body></html>";

}  // namespace

QByteArray Number(std::uint32_t value)
{
    return Be32(value);
}

QByteArray Book(const Part& part)
{
    std::vector<QByteArray> records{RecordZero(part, static_cast<std::uint32_t>(kText.size()), 2, 0), kText};
    for (const QByteArray& image : part.images) records.push_back(image);
    return Database(part.fullName, records);
}

QByteArray HybridBook(const Part& mobipocket, const Part& kf8)
{
    // Records: 0 Mobipocket record 0, 1 its text, its images, BOUNDARY, KF8 record 0, its text,
    // its images.
    const std::uint32_t boundary = static_cast<std::uint32_t>(2 + mobipocket.images.size());
    const std::uint32_t kf8Start = boundary + 1;
    std::vector<QByteArray> records{RecordZero(mobipocket, static_cast<std::uint32_t>(kText.size()), 2, kf8Start),
                                    kText};
    for (const QByteArray& image : mobipocket.images) records.push_back(image);
    records.push_back(QByteArray("BOUNDARY"));
    records.push_back(RecordZero(kf8, static_cast<std::uint32_t>(kText.size()), 2, 0));
    records.push_back(kText);
    for (const QByteArray& image : kf8.images) records.push_back(image);
    return Database(mobipocket.fullName, records);
}

}  // namespace mobitest
