#pragma once
// A scratch library for the undo tests: books in in/, a collection in out/, journals of their own,
// and the whole tree with every file's bytes and every link's text, to compare before and after.

#include "organize/pass/OrganizePass.h"
#include "organize/undo/PassUndo.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <string>

namespace undotest {

class Rows : public OrganizeHost {
public:
    QStringList rows;
    OrganizeOptions options;
    QList<RowResult> results;

    int RowCount() const override { return static_cast<int>(rows.size()); }
    std::optional<QString> RowPath(int row) const override { return rows.at(row); }
    OrganizeOptions Options() const override { return options; }
    bool StopRequested() const override { return false; }
    void RowDone(int, const RowResult& result) override { results << result; }
};

// Relative path -> "<folder>", "-> link text", or the file's bytes.
using Tree = QMap<QString, QByteArray>;

// One line per entry, a file told by its size and a hash of its bytes, for readable failures.
std::string Describe(const Tree& tree);

class Library {
public:
    Library();
    bool Ok() const { return m_dir.isValid(); }
    QString Path(const QString& relative) const { return m_dir.filePath(relative); }
    QString Journals() const { return Path(QStringLiteral("journal")); }
    QString Out() const { return Path(QStringLiteral("out")); }

    // A book with its own title (and so its own bytes) at in/relative; its path.
    QString Book(const QString& relative, const QString& title, const QString& creator = QStringLiteral("C"));
    // Every entry below the library's folder except the journals.
    Tree Snapshot() const;

    // A pass over the rows into out/ (or into outputDir), with its journal in Journals().
    void Pass(Rows& rows, const QString& outputDir = {}) const;
    // The newest journal.
    QString LastJournal() const;
    // Undoes the newest journal (or the one named); rows in order.
    UndoSummary Undo(QList<UndoRow>* rows = nullptr, const QString& journal = {}, bool dryRun = false) const;

private:
    QTemporaryDir m_dir;
};

// The reasons of rows, by the source's file name.
QMap<QString, UndoReason> ReasonsByName(const QList<UndoRow>& rows);

}  // namespace undotest
