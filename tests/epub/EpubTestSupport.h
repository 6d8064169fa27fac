#pragma once
// Small builders for the reader's tests: package, container and NCX texts, and books written from them.

#include "EpubBuilder.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace epubtest {

inline QByteArray Container(const QByteArray& rootfilesInner)
{
    return "<?xml version=\"1.0\"?>\n<container version=\"1.0\" "
           "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n<rootfiles>" +
        rootfilesInner + "</rootfiles>\n</container>\n";
}

inline QByteArray ContainerFor(const QByteArray& fullPath)
{
    return Container("<rootfile full-path=\"" + fullPath + "\" media-type=\"application/oebps-package+xml\"/>");
}

// A package document; each part is the inner XML of its element. An empty spine or manifest
// argument still writes the element; leave them out with withSpine / withManifest.
struct Package {
    QByteArray metadata = "<dc:title>T</dc:title>";
    QByteArray manifest = "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>"
                          "<item id=\"c1\" href=\"text/c1.xhtml\" media-type=\"application/xhtml+xml\"/>";
    QByteArray spine = "<itemref idref=\"c1\"/>";
    QByteArray spineAttributes = " toc=\"ncx\"";
    QByteArray extra;  // further root children (a guide, say)
    bool withMetadata = true;
    bool withManifest = true;
    bool withSpine = true;

    QByteArray Text() const
    {
        QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<package xmlns=\"http://www.idpf.org/2007/opf\" "
                          "version=\"2.0\" unique-identifier=\"id\">\n";
        if (withMetadata)
            text +=
                "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:opf=\"http://www.idpf.org/2007/opf\">" +
                metadata + "</metadata>\n";
        if (withManifest) text += "<manifest>" + manifest + "</manifest>\n";
        if (withSpine) text += "<spine" + spineAttributes + ">" + spine + "</spine>\n";
        text += extra + "</package>\n";
        return text;
    }
};

inline QByteArray Ncx(const QByteArray& navMapInner)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" "
           "version=\"2005-1\"><head/><docTitle><text>T</text></docTitle><navMap>" +
        navMapInner + "</navMap></ncx>\n";
}

inline QByteArray NavPoint(const QByteArray& label, const QByteArray& src, const QByteArray& nested = {})
{
    return "<navPoint><navLabel><text>" + label + "</text></navLabel><content src=\"" + src + "\"/>" + nested +
        "</navPoint>";
}

// A book in the usual layout: container, OEBPS/content.opf and OEBPS/toc.ncx.
inline std::vector<fixtures::ZipEntry> Book(const QByteArray& opf,
                                            const QByteArray& ncx = Ncx(NavPoint("One", "text/c1.xhtml")))
{
    return {
        {QStringLiteral("mimetype"), "application/epub+zip", fixtures::Method::Stored},
        {QStringLiteral("META-INF/container.xml"), ContainerFor("OEBPS/content.opf")},
        {QStringLiteral("OEBPS/content.opf"), opf},
        {QStringLiteral("OEBPS/toc.ncx"), ncx},
    };
}

// The classic nested-entity expansion: a few hundred bytes that expand to gigabytes.
inline QByteArray EntityAmplification()
{
    QByteArray input = "<!DOCTYPE lolz [<!ENTITY lol \"lollollollollollollollollollol\">";
    QByteArray previous = "lol";
    for (int level = 1; level <= 9; ++level) {
        const QByteArray name = "lol" + QByteArray::number(level);
        input += "<!ENTITY " + name + " \"";
        for (int i = 0; i < 10; ++i) input += "&" + previous + ";";
        input += "\">";
        previous = name;
    }
    return input + "]><lolz>&" + previous + ";</lolz>";
}

// A temporary folder per test, and paths in it.
class TempFolder {
public:
    TempFolder() { EXPECT_TRUE(m_dir.isValid()); }
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    QString Write(const QString& name, const std::vector<fixtures::ZipEntry>& entries) const
    {
        const QString path = Path(name);
        fixtures::WriteZip(path, entries);
        return path;
    }

private:
    QTemporaryDir m_dir;
};

}  // namespace epubtest
