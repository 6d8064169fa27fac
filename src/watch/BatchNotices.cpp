/*
 * The notices for one batch are built here: at most one for the filed books, one for each failure
 * up to kFailuresNamed, and one shared notice for the failures after those. TitleOf keeps each
 * title on one line. Listed shows at most kTitlesNamed names and adds a line counting the rest.
 * When both lists are empty, no notice is made.
 */
#include "watch/BatchNotices.h"

#include "run/Console.h"

#include <QFileInfo>
#include <QStringList>

namespace {

// A title on one line: a line break in it would pass for the next title.
QString TitleOf(const FiledBook& book)
{
    // simplified also collapses line breaks inside the title; a blank title falls back to the
    // source file's name.
    const QString title = book.title.simplified();
    return title.isEmpty() ? QFileInfo(book.source).fileName() : title;
}

// The first of names, one a line, and how many more there are.
QString Listed(const QStringList& names, int count)
{
    QStringList lines = names.mid(0, kTitlesNamed);
    // With five names, three lines are kept and a fourth line tells of 2 more.
    if (count > lines.size()) lines << Text(Msg::CliNoticeMoreBooks).arg(count - lines.size());
    return lines.join(QLatin1Char('\n'));
}

}  // namespace

QList<Notice> BatchNotices(const QList<FiledBook>& filed, const QList<FailedBook>& failed, const QString& outputFolder)
{
    QList<Notice> notices;
    if (filed.size() == 1) {
        notices << Notice{Text(Msg::CliNoticeBookFiled).arg(TitleOf(filed.first())),
                          HomeShortened(filed.first().target)};
    } else if (filed.size() > 1) {
        QStringList titles;
        for (const FiledBook& book : filed.mid(0, kTitlesNamed)) titles << TitleOf(book);
        // Listed gets the full count while titles holds at most kTitlesNamed, so the more-books
        // line counts the unnamed ones.
        notices << Notice{Text(Msg::CliNoticeBooksFiled).arg(filed.size()).arg(HomeShortened(outputFolder)),
                          Listed(titles, static_cast<int>(filed.size()))};
    }
    for (const FailedBook& book : failed.mid(0, kFailuresNamed))
        notices << Notice{Text(Msg::CliNoticeBookFailed).arg(QFileInfo(book.path).fileName()),
                          book.reason.simplified()};
    // With five failures, three get notices of their own and the other two share one; the singular
    // message is used when only one is left.
    if (failed.size() > kFailuresNamed) {
        const QList<FailedBook> rest = failed.mid(kFailuresNamed);
        QStringList names;
        for (const FailedBook& book : rest.mid(0, kTitlesNamed)) names << QFileInfo(book.path).fileName();
        notices << Notice{
            Text(rest.size() == 1 ? Msg::CliNoticeOtherBookFailed : Msg::CliNoticeOtherBooksFailed).arg(rest.size()),
            Listed(names, static_cast<int>(rest.size()))};
    }
    return notices;
}
