#include "settings/TextFile.h"

#include "settings/AppData.h"

#include <QFile>
#include <QSaveFile>

#include <stdexcept>

QString DataFilePath(const QString& dataDir, const QString& name)
{
    if (dataDir.isEmpty()) return QString();
    return PathWithDelimiter(dataDir) + name;
}

void ThrowCannotRead(const QString& path, const QString& reason)
{
    throw std::runtime_error(("Cannot read " + path + ": " + reason).toStdString());
}

void ThrowCannotWrite(const QString& path, const QString& reason)
{
    throw std::runtime_error(("Cannot write " + path + ": " + reason).toStdString());
}

QByteArray ReadTextFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) ThrowCannotRead(path, file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) ThrowCannotRead(path, file.errorString());
    return bytes;
}

void ReplaceTextFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) ThrowCannotWrite(path, file.errorString());
    if (file.write(bytes) != bytes.size()) ThrowCannotWrite(path, file.errorString());
    if (!file.commit()) ThrowCannotWrite(path, file.errorString());
}

std::vector<TextLine> SplitTextLines(QStringView text)
{
    std::vector<TextLine> lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start < n) {
        qsizetype i = start;
        while (i < n && text[i] != u'\r' && text[i] != u'\n') ++i;
        TextLine line{text.mid(start, i - start).toString(), QString()};
        if (i < n) {
            const qsizetype endLength = (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n') ? 2 : 1;
            line.end = text.mid(i, endLength).toString();
            i += endLength;
        }
        lines.push_back(std::move(line));
        start = i;
    }
    return lines;
}

bool HoldsLineBreak(QStringView text)
{
    for (const QChar c : text)
        if (c == u'\r' || c == u'\n' || c.unicode() == 0) return true;
    return false;
}
