#include "organize/NativePath.h"

#include <QFile>

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

QString FromNative(const QByteArray& path)
{
    return QFile::decodeName(path);
}
