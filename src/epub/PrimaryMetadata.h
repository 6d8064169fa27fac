#pragma once
// The values that file a book: its main title, its author and its language, chosen among the
// elements of the package document in XmlDoc() the way EPUB defines the primary value, rather than
// taking whichever element happens to come last (a subtitle, an illustrator, a translator).
//
// The candidates are the children named title, creator or language of every root child named
// metadata, in document order, with the value the XML model gives them. None of these lookups adds
// an attribute or a child to the document.

#include <QString>
#include <QStringList>

// Every value of the metadata children named childName, in document order, empty ones included.
QStringList GetMetadataValues(const QString& childName);

// The title that an EPUB 3 meta marks as the main one (refines="#id", property="title-type",
// value "main"); otherwise the first title that is not empty.
QString GetPrimaryTitle();

// The first creator whose role is author, given as an opf:role="aut" attribute or by an EPUB 3 meta
// (refines="#id", property="role", value "aut"); otherwise the first creator that is not empty.
QString GetPrimaryCreator();

// The first language that is not empty.
QString GetPrimaryLanguage();
