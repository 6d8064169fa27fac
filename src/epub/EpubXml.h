#pragma once
// The reader's lookups over the process-wide document XmlDoc(), and the working lists the spine,
// reading-order and contents routines fill. Element names compare exactly (case-sensitive);
// attributes and children looked up "by name" follow XmlNode's rules (letter case ignored, added
// when missing). Children are walked in document order and a later match replaces an earlier one.

#include "epub/TToc.h"
#include "epub/XmlDocument.h"

#include <QBuffer>
#include <QList>
#include <QString>
#include <QStringList>

// The document every lookup reads, holding one document at a time: one per thread, so that books
// can be opened on several threads at once (a program with one thread has one).
XmlDocument& XmlDoc();

// Working lists shared by every book opened on the thread; TEpuB::Open empties each before filling
// it and copies it into the book, then empties them again so that nothing of one book stays behind
// for the next.
QStringList& SpineList();
QStringList& ManifestList();
QList<TToc>& TocList();

// Loads XmlDoc() from the stream's current position, as UTF-8. Raises XmlParseError.
void LoadXmlDocument(QBuffer& stream);
// Raises what LoadXmlDocument would raise for the stream, and leaves XmlDoc() empty.
void CheckXmlDocument(QBuffer& stream);

// The last child of XmlDoc()'s root whose name equals name exactly; nullptr when there is none.
XmlNode* FindRootChild(const QString& name);

// For each child (of every kind) of FindRootChild(elementName), the child's attribute
// attributeName by name: the last child decides. Raises EpubError when there is no such element.
QString GetXMLValuex(const QString& elementName, const QString& attributeName);

// Metadata lookups of the package document.
QString GetMetadataValue(const QString& parentName, const QString& childName);
QString GetValueWithAttribute(const QString& parentName, const QString& childName, const QString& attributeName);
QString GetMetaContent(const QString& name);
QString GetIdentifierByScheme(const QString& scheme);
// The ISBN of the first identifier written as a URN ("urn:isbn:978...", as EPUB 3 writes it): the
// text after the prefix. Empty when there is none.
QString GetIsbnFromUrn();
void GetSubjects(QStringList& list);
QString GetPackageVersion();

// The most entries a reading order may have. A spine entry adds every manifest item of its id, so
// the list can grow with the product of the two; real books stay far below this.
constexpr qsizetype kMaxReadingOrder = 1'000'000;

// Spine and reading order. GetXmlSpineList raises EpubError without a spine element,
// GetXmlManifestList01 without a manifest element (when SpineList() is not empty) and for a
// reading order longer than kMaxReadingOrder.
void GetXmlSpineList();
void GetXmlManifestList01();
// Raises exactly what GetXmlManifestList01 raises, and leaves ManifestList() empty.
void CheckXmlManifestList();
// The href of the manifest item named by the spine's toc attribute (the last item with that id);
// when the spine names no toc, of the last item of the NCX media type (application/x-dtbncx+xml).
// Raises EpubError without a manifest element.
QString GetNcxPath();
// Appends an entry to TocList() for every element at or below e that has a navLabel or content
// child, in document order (each point before the points nested in it). Does nothing for nullptr.
// Works without recursion, so nesting depth is bounded by memory only.
void FillToc(XmlNode* e);
// The href of the cover image as written in the package; empty when there is none.
QString GetCoverPath();
