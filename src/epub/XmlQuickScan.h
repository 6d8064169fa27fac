#pragma once
// A quick reader for the plain XML that books are made of, beside expat.
//
// Most package documents and tables of contents use a small part of XML: a declaration, perhaps a
// document type naming an outside DTD, elements with ASCII names, attributes, text with the five
// predefined entities and character references, and comments. For such a document this reader
// delivers the very events expat would deliver, with the same texts, several times faster. For
// anything else (an error, an entity of a DTD, CDATA, a processing instruction, a name or character
// it is not sure of) it declines, and the caller reads the document with expat instead, so every
// outcome, error text included, stays expat's.

#include <cstddef>

// What a document reader reports, in document order, from the root's start tag to its end tag.
// Texts are UTF-8 with line ends normalised; names and attribute values end with a NUL.
class XmlEventSink {
public:
    virtual ~XmlEventSink() = default;
    // attributes: name, value, name, value, ..., nullptr.
    virtual void StartElement(const char* name, const char** attributes) = 0;
    virtual void EndElement() = 0;
    // A piece of character data; one run of text may come in several pieces.
    virtual void Text(const char* text, std::size_t length) = 0;
    virtual void Comment(const char* text, std::size_t length) = 0;
};

// Reads the document (after any byte-order mark) up to its root's end tag, reporting each event
// to sink. True when it read it whole; false when it declined, after which the sink may have had
// some events of the document and its work must be thrown away. What the sink raises passes
// through.
bool QuickScanXml(const char* data, std::size_t size, XmlEventSink& sink);
// Whether QuickScanXml would read the document whole, with nothing reported.
bool QuickCheckXml(const char* data, std::size_t size);
