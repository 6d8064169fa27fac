/*
 * Sorts a language-file component path into a list-view column or a named component. An empty path
 * keeps the default Window kind.
 */
#include "settings/CaptionTarget.h"

#include <QRegularExpression>

CaptionTarget ParseComponentPath(const QString& componentPath)
{
    CaptionTarget target;
    if (componentPath.isEmpty()) return target;
    // The match ignores case, so "rzlistview1.columns.(2)" also names column 2.
    static const QRegularExpression column(QStringLiteral("^RzListView1\\.Columns\\.\\((\\d+)\\)$"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = column.match(componentPath);
    if (match.hasMatch()) {
        bool ok = false;
        const int index = match.captured(1).toInt(&ok);
        // A number too large for any column names none.
        target.kind = CaptionTarget::Kind::ListColumn;
        // Digits too many for int, such as "(99999999999)", make toInt fail, so column becomes -1.
        target.column = ok ? index : -1;
        return target;
    }
    target.kind = CaptionTarget::Kind::Component;
    target.objectName = componentPath.section(QLatin1Char('.'), -1);
    return target;
}
