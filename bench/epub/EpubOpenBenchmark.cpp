// Opening a typical book: 41 entries, a package of about 5 KB and a 50-point NCX.
// Run: build/bin/bench_epub_open  (items_per_second is books opened per second on one core).
// bench/epub/info.sh times varnok-cli info --json over a generated library as a whole process.

#include "EpubBuilder.h"
#include "epub/LocalTimeZone.h"
#include "epub/TEpuB.h"
#include "epub/XmlDocument.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <stdexcept>

namespace {

constexpr int kChapters = 36;
constexpr int kNavPoints = 50;

// 36 chapters and a cover (41 entries, a package of about 5 KB); the NCX gets 50 points: one per
// chapter and, for the first 14 chapters, a nested section point.
QString WriteTypicalBook(const QTemporaryDir& dir)
{
    fixtures::BookSpec spec;
    spec.title = QStringLiteral("A Typical Book");
    spec.creator = QStringLiteral("Some Author");
    spec.series = QStringLiteral("Some Series");
    spec.seriesIndex = QStringLiteral("1");
    spec.chapters = kChapters;
    spec.padding = QByteArray(20000, 'x');
    std::vector<fixtures::ZipEntry> entries = fixtures::BookEntries(spec);

    QByteArray ncx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\">\n"
                     "  <head><meta name=\"dtb:uid\" content=\"x\"/></head>\n"
                     "  <docTitle><text>A Typical Book</text></docTitle>\n  <navMap>\n";
    int order = 0;
    for (int i = 1; i <= kChapters; ++i) {
        const QByteArray n = QByteArray::number(i);
        ncx += "    <navPoint id=\"p" + n + "\" playOrder=\"" + QByteArray::number(++order) +
            "\"><navLabel><text>Chapter " + n + "</text></navLabel><content src=\"text/ch" + n + ".xhtml\"/>\n";
        if (i <= kNavPoints - kChapters)
            ncx += "      <navPoint id=\"s" + n + "\" playOrder=\"" + QByteArray::number(++order) +
                "\"><navLabel><text>Section " + n + ".1</text></navLabel><content src=\"text/ch" + n +
                ".xhtml#s1\"/></navPoint>\n";
        ncx += "    </navPoint>\n";
    }
    ncx += "  </navMap>\n</ncx>\n";
    for (fixtures::ZipEntry& entry : entries)
        if (entry.name == QLatin1String("OEBPS/toc.ncx")) entry.data = ncx;

    const QString path = dir.filePath(QStringLiteral("typical.epub"));
    fixtures::WriteZip(path, entries);
    return path;
}

void BM_OpenTypicalBook(benchmark::State& state)
{
    QTemporaryDir dir;
    if (!dir.isValid()) throw std::runtime_error("no temporary folder");
    const QString path = WriteTypicalBook(dir);
    TEpuB book;
    for (auto _ : state) {
        book.Open(path);
        benchmark::DoNotOptimize(book.Title());
    }
    if (!book.Loaded() || book.Toc().size() != kNavPoints) state.SkipWithError("the book did not open whole");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OpenTypicalBook)->Unit(benchmark::kMicrosecond);

// The XML part alone: the typical book's package document loaded from memory.
void BM_LoadPackageDocument(benchmark::State& state)
{
    QTemporaryDir dir;
    if (!dir.isValid()) throw std::runtime_error("no temporary folder");
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    if (!TEpuB::ExtractEntry(WriteTypicalBook(dir), QStringLiteral("OEBPS\\content.opf"), buffer))
        throw std::runtime_error("no package document");
    XmlDocument document;
    for (auto _ : state) {
        document.Load(bytes);
        benchmark::DoNotOptimize(document.Root().Children().size());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
    state.counters["package_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_LoadPackageDocument)->Unit(benchmark::kMicrosecond);

}  // namespace

// As varnok-cli and the window do at start: libzip's time stamps then do not stat /etc/localtime.
int main(int argc, char** argv)
{
    PinLocalTimeZone();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
