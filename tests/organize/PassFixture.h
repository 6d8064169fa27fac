#pragma once
// A pass over a list of rows, as the window or the command line holds them, on books written
// into a folder of the test's own.

#include "organize/pass/OrganizePass.h"

#include "EpubBuilder.h"
#include "TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace passtest {

inline const QString kOk = QStringLiteral("Ok");
inline const QString kErrorWithFile = QStringLiteral("Error with file ");
inline const QString kExists = QStringLiteral("The file name already exists");
inline const QString kUnreadable = QStringLiteral("Epub reading error is actually a faulty file");

// The rows of a list, as the window or the command line would hold them.
class ListHost : public OrganizeHost {
public:
    std::vector<QString> rows;
    OrganizeOptions options;
    bool stop = false;
    int goneFrom = -1;  // rows from this index on have disappeared
    std::vector<std::pair<int, RowResult>> done;
    std::function<void(int)> afterRow;

    int RowCount() const override { return static_cast<int>(rows.size()); }
    std::optional<QString> RowPath(int row) const override
    {
        if (goneFrom >= 0 && row >= goneFrom) return std::nullopt;
        return rows.at(static_cast<size_t>(row));
    }
    OrganizeOptions Options() const override { return options; }
    bool StopRequested() const override { return stop; }
    void RowDone(int row, const RowResult& result) override
    {
        done.emplace_back(row, result);
        if (afterRow) afterRow(row);
    }
    std::vector<int> RowsDone() const
    {
        std::vector<int> indexes;
        for (const auto& entry : done) indexes.push_back(entry.first);
        return indexes;
    }
};

class OrganizePassTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_in = m_dir.filePath(QStringLiteral("in")) + QLatin1Char('/');
        m_out = m_dir.filePath(QStringLiteral("out")) + QLatin1Char('/');
        QDir().mkpath(m_in);
        QDir().mkpath(m_out);
    }
    QString Book(const QString& name, const fixtures::BookSpec& spec = {})
    {
        fixtures::WriteBook(m_in + name, spec);
        return m_in + name;
    }
    static fixtures::BookSpec Spec(const QString& title, const QString& creator, const QString& series = {})
    {
        fixtures::BookSpec spec;
        spec.title = title;
        spec.creator = creator;
        spec.series = series;
        return spec;
    }

    QTemporaryDir m_dir;
    QString m_in, m_out;
};

}  // namespace passtest
