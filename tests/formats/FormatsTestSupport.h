#pragma once
// What the format tests share: a folder of their own, writing bytes to a file there, and a file
// cut short.

#include "formats/FormatDetails.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

class FormatsTest : public ::testing::Test {
protected:
    QString PathOf(const QString& name) const { return m_dir.filePath(name); }

    QString Write(const QString& name, const QByteArray& bytes) const
    {
        const QString path = PathOf(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return path;
    }

    static QByteArray Read(const QString& path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    // The file at path keeps only its first part (a fraction of its size, 0 to 1).
    static void CutShort(const QString& path, double part)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(static_cast<qint64>(static_cast<double>(file.size()) * part)));
    }

private:
    QTemporaryDir m_dir;
};

inline std::ostream& operator<<(std::ostream& out, ReadFailure failure)
{
    return out << "ReadFailure(" << static_cast<int>(failure) << ")";
}

// A failed reading's failure and reason, for the messages of a check that expected success.
inline std::string Why(const FormatDetails& result)
{
    return result.details.error.toStdString();
}
