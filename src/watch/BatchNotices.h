#pragma once
// What the desktop is told of a batch, in the messages' language: one notice for the books filed,
// naming them (a single book by its title and where it went, several by their count and the first
// titles), and one for each book that could not be filed, naming its file and why. A batch that
// filed nothing and met no new failure is no news and shows nothing.

#include <QList>
#include <QString>

struct FiledBook {
    QString title;   // as it was filed; empty when the book has none
    QString source;  // where it was found
    QString target;  // where it went
};

struct FailedBook {
    QString path;
    QString reason;
};

struct Notice {
    QString summary;
    QString body;
    bool operator==(const Notice&) const = default;
};

// How many titles the notice of several books names, and how many failures get a notice of their
// own before the rest are told in one: a folder of a hundred broken files is one more notice,
// not a hundred.
inline constexpr int kTitlesNamed = 3;
inline constexpr int kFailuresNamed = 3;

// The notices of a batch that filed books into outputFolder and met failures not told before.
QList<Notice> BatchNotices(const QList<FiledBook>& filed, const QList<FailedBook>& failed, const QString& outputFolder);
