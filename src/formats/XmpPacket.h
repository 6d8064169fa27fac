#pragma once
// The metadata an XMP packet (as a PDF's /Metadata stream holds it) gives about a book: the
// Dublin Core properties, and the series that calibre writes in a namespace of its own.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

struct XmpValues {
    QString title;  // the x-default alternative, else the first
    QStringList creators;
    QString language;
    QString series;
    QString seriesIndex;
    QString publisher;
    QString date;
    QString identifier;
    QStringList subjects;
};

// Reads the packet (at most formats::kMaxReadSize bytes); nullopt when it is not well-formed XML or
// is beyond the XML limits. Never throws but for running out of memory.
std::optional<XmpValues> ReadXmpPacket(const QByteArray& packet);
