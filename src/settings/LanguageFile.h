#pragma once
// The English language file eng.lng beside the program: INI-like text that replaces the captions
// of the main window and the splash window. Messages do not come from it (see Messages.h).

#include "settings/TextFile.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class LanguageFile {
public:
    // UTF-8 text, a leading BOM skipped. Lines are trimmed; empty lines and lines starting with
    // ";" are skipped; "[name]" opens a section; "key=value" lines before the first section are
    // ignored. Names compare without case; a repeated section replaces the earlier one; within a
    // section the last occurrence of a key wins. A line past the line limit (TextFile.h) is
    // passed over and noted in partial.
    static LanguageFile Parse(const QByteArray& content, PartialRead* partial = nullptr);

    // Reads and parses the file, or of a file past the size limit its first part. Throws
    // std::runtime_error naming it when it cannot be read. problem gets "Cannot read PATH:
    // reason" when part of the file was passed over, empty text otherwise.
    static LanguageFile Load(const QString& path, QString* problem = nullptr);

    // The value, empty when the section or the key is missing.
    QString Value(const QString& section, const QString& key) const;
    bool Contains(const QString& section, const QString& key) const;

private:
    QHash<QString, QHash<QString, QString>> m_sections;  // keys folded to lower case
};

// One key of the language file: which component it names and its built-in (Hungarian) text.
struct CaptionKey {
    QString section;        // "TForm1" or "TSplash"
    QString key;            // as written in the file, e.g. "RzToolbar1.RzToolButton4.Caption"
    QString componentPath;  // the key without its property: "RzToolbar1.RzToolButton4", "" = window
    bool isItems = false;   // "Items.Strings" keys carry the items of a radio group
    bool isHint = false;    // "Hint" and "ButtonHint" keys carry a tooltip
    // Keys newer than the first language files: a file without the key keeps the built-in text
    // (every tooltip, and captions of controls added later).
    bool keptWhenMissing = false;
    QString builtInCaption;  // caption and hint keys
    // Keys newer than the language files already in use: the English text shown in English mode
    // when the file lacks the key (empty: the built-in text is kept).
    QString englishWhenMissing;
    QStringList builtInItems;  // item keys: one text per item of the group
};

// The keys in the order in which they are applied.
const QList<CaptionKey>& CaptionKeys();

// What one key of the file sets.
struct CaptionChange {
    QString section;
    QString componentPath;  // the window's child whose objectName is the last component; "" = window
    bool isItems = false;
    bool isHint = false;  // the caption is the component's tooltip
    // The new caption or tooltip; when the key is missing: empty, or the built-in text for a key
    // that is kept when missing.
    QString caption;
    // Item keys: the new text of item i for each i < items.size(), at most the group's item
    // count; items past the end, and pieces the file leaves empty, keep their built-in text
    // (which is what the entry then holds).
    QStringList items;
};

// The change of every key of CaptionKeys(), in order.
QList<CaptionChange> CaptionChanges(const LanguageFile& file);

// Every key's built-in text as a change, in order: what the windows show before a language file.
QList<CaptionChange> BuiltInCaptionChanges();

// The language file to use: the first of the program's folder + "/eng.lng" and the user's data
// folder ($XDG_CONFIG_HOME/Varnok/) + "eng.lng" that is there; empty when neither is. A copy that
// a package installs elsewhere is never looked up, so installing switches nobody to English.
// Needs a QCoreApplication.
QString LanguageFilePath();
// The folder taken as the program's: QCoreApplication::applicationDirPath(), or the one a test set
// (an empty text restores the program's own).
QString LanguageProgramFolder();
void SetLanguageProgramFolderForTesting(const QString& folder);

// Whether the language file is there (a link to a file counts): that alone switches to English.
bool LanguageFilePresent(const QString& path);

// The language step of start-up. isEnglish follows LanguageFilePresent; a file that is present
// but cannot be read keeps isEnglish on, applies no captions and reports the reason in error,
// so that start-up goes on. A file read only in part (over a limit) gives the captions of what
// was read, and error says what was passed over.
struct LanguageSetup {
    bool isEnglish = false;
    QList<CaptionChange> changes;
    QString error;
};
LanguageSetup SetUpLanguage(const QString& path);
