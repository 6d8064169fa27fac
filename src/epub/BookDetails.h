#pragma once
// Everything a person looks at to recognise a book before it is filed: the values shown in the
// window's details pane, and the cover image's bytes, read in one go.

#include <QByteArray>
#include <QString>
#include <QStringList>

struct BookDetails {
    bool ok = false;
    QString error;  // why the book cannot be read, when not ok
    QString title;
    QStringList creators;  // every creator, in document order
    QString language;
    QString series, seriesIndex;
    QString publisher;
    QString date;
    QString identifier;
    QString isbn;
    QStringList subjects;
    QByteArray cover;  // the cover image as stored in the book; empty when it has none that can be read
};

// Reads the book at path. Never throws; the reader's reports about the metadata are collected,
// not shown.
BookDetails ReadBookDetails(const QString& path);
