#pragma once
// A fixed list of rows for a pass, with the same options for each, that keeps every row's result.

#include "organize/pass/OrganizePass.h"

#include <QStringList>
#include <functional>
#include <vector>

class RecordingRows : public OrganizeHost {
public:
    RecordingRows(QStringList paths, OrganizeOptions options) : m_paths(std::move(paths)), m_options(options) {}
    int RowCount() const override { return static_cast<int>(m_paths.size()); }
    std::optional<QString> RowPath(int row) const override { return m_paths.at(row); }
    OrganizeOptions Options() const override { return m_options; }
    bool StopRequested() const override { return false; }
    void RowDone(int row, const RowResult& result) override
    {
        done.push_back(result);
        if (afterRow) afterRow(row);
    }

    std::vector<RowResult> done;
    std::function<void(int row)> afterRow;  // runs after each row, before the next

private:
    QStringList m_paths;
    OrganizeOptions m_options;
};
