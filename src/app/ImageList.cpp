#include "app/ImageList.h"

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
    return QIcon(QStringLiteral(":/varnok/images/%1.svg").arg(index));
}

QIcon AppIcon()
{
    static const bool initialised = (InitVarnokResources(), true);
    Q_UNUSED(initialised);
    return QIcon(QStringLiteral(":/varnok/varnok.svg"));
}

}  // namespace ImageList
