#include "app/ImageList.h"

#include <QList>
#include <QString>

static void InitVarnokResources()
{
    // The resources live in a static library; make sure they are registered.
    Q_INIT_RESOURCE(icons);
}

namespace ImageList {

QIcon Icon(int index)
{
    if (index < 0 || index >= kCount) return {};
    static const bool initialised = (InitVarnokResources(), true);
    Q_UNUSED(initialised);
    // One icon per image, shared by every row that shows it.
    static const QList<QIcon> icons = [] {
        QList<QIcon> list;
        for (int i = 0; i < kCount; ++i) list.append(QIcon(QStringLiteral(":/varnok/images/%1.svg").arg(i)));
        return list;
    }();
    return icons[index];
}

QIcon AppIcon()
{
    static const bool initialised = (InitVarnokResources(), true);
    Q_UNUSED(initialised);
    return QIcon(QStringLiteral(":/varnok/varnok.svg"));
}

}  // namespace ImageList
