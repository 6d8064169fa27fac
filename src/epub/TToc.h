#pragma once
// One entry of a book's table of contents, as read from the NCX navigation map.

#include <QString>
#include <utility>

class TToc {
public:
    TToc(QString text, QString src) : Text(std::move(text)), Src(std::move(src)) {}

    QString Text;  // the entry's label
    QString Src;   // src of its content element as written: relative to the NCX, slashes and fragment kept
};
