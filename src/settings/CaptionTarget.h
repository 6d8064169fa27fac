#pragma once
// Where a key of the language file puts its text: the window itself, a column of the file list
// ("RzListView1.Columns.(n)"), or the component named by the last part of the path.

#include <QString>

struct CaptionTarget {
    enum class Kind { Window, ListColumn, Component };
    Kind kind = Kind::Window;
    int column = -1;     // ListColumn: the column's index
    QString objectName;  // Component: the last part of the path
};

CaptionTarget ParseComponentPath(const QString& componentPath);
