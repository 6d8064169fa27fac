// The favourites file directory.txt, in every encoding the reader tells apart (UTF-8 and UTF-16
// by their byte-order marks, UTF-8 and Windows-1250 without one). Properties: a file read and
// saved without a change is left byte for byte; no item is longer than the line limit or holds a
// line break; nothing past the size limit changes what is read; and a file of plain text takes an
// added item and reads back as before with that item after the others, while any other file is
// kept as it is.

#include "FuzzFiles.h"
#include "settings/Favourites.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzzfiles::TakeLimits(data, size)) return 0;
    const QByteArray file(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = fuzzfiles::Folder() + QStringLiteral("directory.txt");
    fuzzfiles::Write(path, file);

    FavouritesStore store;
    store.Load(path);
    for (const QString& item : store.items) {
        FUZZ_CHECK(!LineTooLong(item));
        FUZZ_CHECK(!HoldsLineBreak(item));
    }
    FUZZ_CHECK(!fuzzfiles::PastTheLimit(file) || store.KeepsFile());
    store.Save(path);
    FUZZ_CHECK(fuzzfiles::Read(path) == file);

    if (fuzzfiles::PastTheLimit(file)) {
        fuzzfiles::Write(path, fuzzfiles::ChangedPastTheLimit(file));
        FavouritesStore again;
        again.Load(path);
        FUZZ_CHECK(again.items == store.items);
        FUZZ_CHECK(again.ReadProblem() == store.ReadProblem());
        fuzzfiles::Write(path, file);
    }

    const QString added = QStringLiteral("/fuzz/added \u0151\u00E9");
    if (!store.Add(added)) return 0;  // the list has it already
    try {
        store.Save(path);
    } catch (const std::runtime_error&) {
        // Refused: the file is kept, or the list would no longer fit the limit.
        FUZZ_CHECK(fuzzfiles::Read(path) == file);
        return 0;
    }
    FUZZ_CHECK(!store.KeepsFile());
    FavouritesStore again;
    again.Load(path);
    FUZZ_CHECK(again.items == store.items);
    FUZZ_CHECK(!again.KeepsFile());
    return 0;
}
