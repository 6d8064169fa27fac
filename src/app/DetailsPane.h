#pragma once
// The pane beside the file list that shows what the current row's book itself says: its cover
// when it has one, its title, every creator, language, series and index, publisher, date,
// identifier, ISBN and subjects. The book is read when the current row settles, so that moving
// through the list with the arrow keys does not read every book passed over.

#include "base/Messages.h"

#include <QScrollArea>
#include <QString>
#include <QTimer>
#include <functional>

class QFormLayout;
class QLabel;

class DetailsPane : public QScrollArea {
public:
    // text gives a message in the window's language.
    DetailsPane(std::function<QString(Msg)> text, QWidget* parent = nullptr);

    // The book to show (empty: none). Read after a short pause; at once with ShowNow().
    void ShowBook(const QString& path);
    void ShowNow();
    const QString& Book() const { return m_path; }

    // What the pane shows, for the tests: the value beside the caption of objectName name.
    QString ValueOf(const QString& captionName) const;
    bool CoverShown() const;

private:
    QLabel* AddRow(const QString& captionName);
    void Read();

    std::function<QString(Msg)> m_text;
    QString m_path;
    QTimer m_settle;
    QLabel* m_cover;
    QFormLayout* m_form;
    QLabel* m_title;
    QLabel* m_creators;
    QLabel* m_language;
    QLabel* m_series;
    QLabel* m_publisher;
    QLabel* m_date;
    QLabel* m_identifier;
    QLabel* m_isbn;
    QLabel* m_subjects;
};
