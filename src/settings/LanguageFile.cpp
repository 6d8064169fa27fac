/*
 * Reads the English language file and turns it into caption changes for the windows. Parse folds
 * section and key names to lower case into a two-level hash. Value and Contains look names up
 * through the same folding. CaptionChanges walks the fixed CaptionKeys table in order and takes
 * each key's text from the file, or falls back to the built-in or English text. LanguageFilePath
 * prefers the program folder over the data folder, and SetUpLanguage loads the file and catches
 * any exception so that start-up can go on.
 */
#include "settings/LanguageFile.h"

#include "settings/TextFile.h"
#include "settings/AppData.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <stdexcept>

namespace {

bool Trimmable(QChar c)
{
    // Every code unit up to 0x20 counts, and so does any other control category such as 0x80-0x9F.
    // A non-breaking space is a separator, not a control, so it survives trimming.
    return c.unicode() <= 0x20 || c.category() == QChar::Other_Control;
}

// Spaces and control characters at both ends go; other white space stays.
QString TrimControls(QStringView s)
{
    // b and e close in from both ends, and they stop when they meet, so an all-control line yields
    // empty text.
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && Trimmable(s[b])) ++b;
    while (e > b && Trimmable(s[e - 1])) --e;
    return s.mid(b, e - b).toString();
}

QString Fold(const QString& name)
{
    // This is the only folding used both when storing and when looking up, so "TFORM1" finds what
    // the file wrote as "TForm1".
    return name.toLower();
}

CaptionKey Caption(const char* section, const char* key, const char16_t* builtIn)
{
    CaptionKey k;
    k.section = QString::fromLatin1(section);
    k.key = QString::fromLatin1(key);
    const QString suffix = QStringLiteral("Caption");
    // Every key in the table that goes through here ends in "Caption". "RzGroupBox1.Caption" loses
    // it and then its dot, giving "RzGroupBox1". The bare key "Caption" chops to empty, which
    // names the window.
    k.componentPath = k.key.chopped(suffix.size());
    if (k.componentPath.endsWith(u'.')) k.componentPath.chop(1);
    k.builtInCaption = QString::fromUtf16(builtIn);
    return k;
}

// A tooltip key: "Hint" of the component, or "ButtonHint" of a folder edit's browse button.
CaptionKey Hint(const char* key, const char16_t* builtIn)
{
    CaptionKey k;
    k.section = QStringLiteral("TForm1");
    k.key = QString::fromLatin1(key);
    // Drops the last dot-separated part: "RzGroupBox1.JvDirectoryEdit1.ButtonHint" gives
    // "RzGroupBox1.JvDirectoryEdit1".
    k.componentPath = k.key.section(u'.', 0, -2);
    k.isHint = true;
    k.keptWhenMissing = true;
    k.builtInCaption = QString::fromUtf16(builtIn);
    return k;
}

// A caption key added after the first language files were written.
CaptionKey NewerCaption(const char* key, const char16_t* builtIn)
{
    CaptionKey k = Caption("TForm1", key, builtIn);
    k.keptWhenMissing = true;
    return k;
}

CaptionKey Items(const char* key, std::initializer_list<const char16_t*> builtIn)
{
    CaptionKey k;
    k.section = QStringLiteral("TForm1");
    k.key = QString::fromLatin1(key);
    // ".Items.Strings" is 14 characters, so "RzToolbar1.RzRadioGroup3.Items.Strings" gives
    // "RzToolbar1.RzRadioGroup3". Item keys are not kept when missing.
    k.componentPath = k.key.chopped(QStringLiteral(".Items.Strings").size());
    k.isItems = true;
    for (const char16_t* item : builtIn) k.builtInItems.append(QString::fromUtf16(item));
    return k;
}

// A key added with the metadata columns and the details pane: in English mode a language file
// written before them gets these captions in English, not in Hungarian.
CaptionKey EnglishFallback(const char* key, const char16_t* builtIn, const char16_t* english)
{
    CaptionKey k = Caption("TForm1", key, builtIn);
    k.keptWhenMissing = true;
    k.englishWhenMissing = QString::fromUtf16(english);
    return k;
}

// The same for a tooltip key.
CaptionKey EnglishHintFallback(const char* key, const char16_t* builtIn, const char16_t* english)
{
    // Hint already sets keptWhenMissing, so only the English text is added here.
    CaptionKey k = Hint(key, builtIn);
    k.englishWhenMissing = QString::fromUtf16(english);
    return k;
}

}  // namespace

LanguageFile LanguageFile::Parse(const QByteArray& content, PartialRead* partial)
{
    QByteArrayView bytes(content);
    // Only a UTF-8 BOM is skipped. Everything else is decoded as UTF-8, and invalid bytes become
    // replacement characters.
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes = bytes.sliced(3);
    const QString text = QString::fromUtf8(bytes);

    LanguageFile file;
    QHash<QString, QString>* current = nullptr;
    const std::vector<TextLine> lines = SplitTextLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The limit is checked on the untrimmed line. The reported line number is 1-based.
        if (LineTooLong(lines[i].text)) {
            if (partial) partial->LineTooLong(qsizetype(i) + 1);
            continue;
        }
        const QString line = TrimControls(lines[i].text);

        // A comment needs its ";" only after trimming, so indented comments are skipped too.
        if (line.isEmpty() || line.startsWith(u';')) continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            // A section that occurs again starts afresh: only its last occurrence counts.
            current = &file.m_sections[Fold(TrimControls(QStringView(line).mid(1, line.size() - 2)))];
            current->clear();
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Lines before any section, or without "=", are dropped.
        if (!current || eq < 0) continue;
        // The split is at the first "=", so "a=b=c" stores value "b=c" under "a". insert replaces
        // an earlier value of the same key.
        current->insert(Fold(TrimControls(QStringView(line).left(eq))), TrimControls(QStringView(line).mid(eq + 1)));
    }
    return file;
}

LanguageFile LanguageFile::Load(const QString& path, QString* problem)
{
    const LimitedText read = ReadLimitedTextFile(path);
    PartialRead partial;
    if (!read.whole) partial.FileTooLarge();
    LanguageFile file = Parse(read.bytes, &partial);
    if (problem) *problem = partial.Message(path);
    return file;
}

QString LanguageFile::Value(const QString& section, const QString& key) const
{
    const auto s = m_sections.constFind(Fold(section));
    if (s == m_sections.cend()) return {};
    // A missing section and a missing key both give empty text, so Contains is what tells an
    // absent key from an empty value.
    return s->value(Fold(key));
}

bool LanguageFile::Contains(const QString& section, const QString& key) const
{
    const auto s = m_sections.constFind(Fold(section));
    return s != m_sections.cend() && s->contains(Fold(key));
}

const QList<CaptionKey>& CaptionKeys()
{
    // Built on the first call. Only the TForm1 and TSplash sections appear, and the list order is
    // the order the changes are applied.
    static const QList<CaptionKey> keys = {
        Caption("TForm1", "Caption", u"Varnok"),
        Caption("TForm1", "RzListView1.Columns.(0).Caption", u"Másolandó file"),
        Caption("TForm1", "RzListView1.Columns.(1).Caption", u"Hiba"),
        Caption("TForm1", "RzListView1.Columns.(2).Caption", u"Kimenet"),
        EnglishFallback("RzListView1.Columns.(3).Caption", u"Cím", u"Title"),
        EnglishFallback("RzListView1.Columns.(4).Caption", u"Szerző", u"Author"),
        EnglishFallback("RzListView1.Columns.(5).Caption", u"Nyelv", u"Language"),
        EnglishFallback("RzListView1.Columns.(6).Caption", u"Sorozat", u"Series"),
        Hint("RzToolbar1.RzToolButton1.Hint", u"Rendezés indítása"),
        Hint("RzToolbar1.RzToolButton2.Hint", u"Leállítás"),
        NewerCaption("RzToolbar1.RzToolButton9.Caption", u"Előnézet"),
        Hint("RzToolbar1.RzToolButton3.Hint", u"Könyvek keresése egy mappában"),
        Caption("TForm1", "RzToolbar1.RzToolButton4.Caption", u"Ures könyvtárak törlése"),
        Caption("TForm1", "RzToolbar1.RzToolButton5.Caption", u"Regisztráció"),
        Caption("TForm1", "RzToolbar1.RzToolButton6.Caption", u"Regisztráció törlése"),
        Caption("TForm1", "RzToolbar1.RzToolButton7.Caption", u"Mindig legfelul"),
        Caption("TForm1", "RzToolbar1.RzToolButton8.Caption", u"Normál"),
        EnglishHintFallback("RzToolbar1.RzToolButton10.Hint", u"Könyv részletei", u"Book details"),
        Items("RzToolbar1.RzRadioGroup3.Items.Strings", {u"Másolás", u"Áthelyezés"}),
        Caption("TForm1", "RzGroupBox1.Caption", u"Kimeneti mappa"),
        Hint("RzGroupBox1.JvDirectoryEdit1.ButtonHint", u"Tallózás"),
        Caption("TForm1", "RzGroupBox1.Button1.Caption", u"Kedvencekhez ad"),
        Caption("TForm1", "RzRadioGroup2.Caption", u"Opciók"),
        Caption("TForm1", "RzRadioGroup2.Label1.Caption", u"Kedvencek:"),
        Caption("TForm1", "RzRadioGroup2.RzRadioGroup1.Caption", u"Átnevezés"),
        Items("RzRadioGroup2.RzRadioGroup1.Items.Strings", {u"Nincs átnevezés", u"Szerzö-Cim", u"Cim-Szerzö"}),
        Caption("TForm1", "RzRadioGroup2.chknyelv.Caption", u"Nyelvek szerint szetválogatás (fökönyvtár)"),
        Caption("TForm1", "RzRadioGroup2.chkszerzo.Caption", u"Szerzök szerint szétválogatás"),
        Caption("TForm1", "RzRadioGroup2.chkkonvcimmappa.Caption", u"Könyv cime a almappa neve"),
        Caption("TForm1", "RzRadioGroup2.chksorozat.Caption", u"Sorozatok mappa létrehozása"),
        Caption("TForm1", "RzRadioGroup2.chknone.Caption", u"Nincs mappa létrehozás"),
        EnglishFallback("RzRadioGroup2.chkascii.Caption", u"Csak ASCII nevek (Ősz: Osz)",
                        u"ASCII names only (Ősz: Osz)"),
        EnglishFallback("RzRadioGroup2.lblclash.Caption", u"Más könyv ugyanazon a néven:",
                        u"Another book under the same name:"),
        Caption("TForm1", "PopupMenu2.Listatrlse1.Caption", u"Lista törlése"),
        Caption("TForm1", "PopupMenu2.Msols2.Caption", u"Másolás"),
        Caption("TForm1", "PopupMenu2.thelyezs2.Caption", u"Áthelyezés"),
        Caption("TForm1", "PopupMenu2.Filemegnyits1.Caption", u"File megnyitás"),
        Caption("TForm1", "PopupMenu2.teszt1.Caption", u"Átmasolt file megnyitasa"),
        NewerCaption("PopupMenu2.Visszavons1.Caption", u"Utolsó művelet visszavonása"),
        EnglishFallback("PopupMenu2.Sortrlse1.Caption", u"Kijelölt sorok eltávolítása a listáról",
                        u"Remove the selected rows from the list"),
        EnglishFallback("PopupMenu2.Csakhibs1.Caption", u"Csak a gondot jelző sorok", u"Only rows with problems"),
        EnglishFallback("PopupMenu3.Fjlokhozzadsa1.Caption", u"Könyvek hozzáadása…", u"Add books…"),
        EnglishFallback("PopupMenu3.Mappahozzadsa1.Caption", u"Mappa hozzáadása…", u"Add a folder…"),
        EnglishFallback("DetailsPane1.lblTitle.Caption", u"Cím:", u"Title:"),
        EnglishFallback("DetailsPane1.lblCreators.Caption", u"Szerzők:", u"Creators:"),
        EnglishFallback("DetailsPane1.lblLanguage.Caption", u"Nyelv:", u"Language:"),
        EnglishFallback("DetailsPane1.lblSeries.Caption", u"Sorozat:", u"Series:"),
        EnglishFallback("DetailsPane1.lblPublisher.Caption", u"Kiadó:", u"Publisher:"),
        EnglishFallback("DetailsPane1.lblDate.Caption", u"Dátum:", u"Date:"),
        EnglishFallback("DetailsPane1.lblIdentifier.Caption", u"Azonosító:", u"Identifier:"),
        EnglishFallback("DetailsPane1.lblIsbn.Caption", u"ISBN:", u"ISBN:"),
        EnglishFallback("DetailsPane1.lblSubjects.Caption", u"Témák:", u"Subjects:"),
        Caption("TSplash", "Caption", u"Betöltés..."),
        Caption("TSplash", "GroupBox1.Label1.Caption", u"Kis türelmet betöltés folyamatban.."),
    };
    return keys;
}

namespace {

// A change of the key's component that sets nothing yet.
CaptionChange ChangeOf(const CaptionKey& key)
{
    CaptionChange change;
    change.section = key.section;
    change.componentPath = key.componentPath;
    change.isItems = key.isItems;
    change.isHint = key.isHint;
    return change;
}

}  // namespace

QList<CaptionChange> CaptionChanges(const LanguageFile& file)
{
    QList<CaptionChange> changes;
    for (const CaptionKey& key : CaptionKeys()) {
        CaptionChange change = ChangeOf(key);
        const QString value = file.Value(key.section, key.key);
        // The check goes through Contains, so a kept key written with an empty value sets an empty
        // caption. For example, a file without the column (3) key gets "Title", not the built-in
        // text.
        if (key.keptWhenMissing && !file.Contains(key.section, key.key)) {
            change.caption = key.englishWhenMissing.isEmpty() ? key.builtInCaption : key.englishWhenMissing;
        } else if (!key.isItems) {
            // A plain caption key missing from the file gives an empty caption here.
            change.caption = value;
        } else if (!value.isEmpty()) {
            // Pieces past the group's items have no item to go to and are dropped.
            const QStringList pieces = value.split(u'^');
            // Example: the two-item group given "Copy^^Extra" yields "Copy" and the built-in
            // second item, and drops "Extra".
            for (qsizetype i = 0; i < pieces.size() && i < key.builtInItems.size(); ++i)
                change.items.append(pieces[i].isEmpty() ? key.builtInItems[i] : QString(pieces[i]).remove(u'\\'));
        }
        changes.append(change);
    }
    return changes;
}

QList<CaptionChange> BuiltInCaptionChanges()
{
    QList<CaptionChange> changes;
    for (const CaptionKey& key : CaptionKeys()) {
        CaptionChange change = ChangeOf(key);
        // Item keys get an empty caption here, and caption keys get an empty item list.
        change.caption = key.builtInCaption;
        change.items = key.builtInItems;
        changes.append(change);
    }
    return changes;
}

namespace {

QString& ProgramFolderOverride()
{
    // A function-local static, so the override exists before its first use. Empty text means no
    // override.
    static QString folder;
    return folder;
}

}  // namespace

QString LanguageProgramFolder()
{
    if (!ProgramFolderOverride().isEmpty()) return ProgramFolderOverride();
    return QCoreApplication::applicationDirPath();
}

void SetLanguageProgramFolderForTesting(const QString& folder)
{
    ProgramFolderOverride() = folder;
}

QString LanguageFilePath()
{
    // An installed program's folder is not the user's to write, hence the data folder after it.
    const QString candidates[] = {PathWithDelimiter(LanguageProgramFolder()) + QStringLiteral("eng.lng"),
                                  AppDataPath() + QStringLiteral("eng.lng")};
    for (const QString& path : candidates)
        if (LanguageFilePresent(path)) return path;
    return QString();
}

bool LanguageFilePresent(const QString& path)
{
    // isFile follows links, and a folder named eng.lng does not count.
    return !path.isEmpty() && QFileInfo(path).isFile();
}

LanguageSetup SetUpLanguage(const QString& path)
{
    LanguageSetup setup;
    // isEnglish is settled before reading, so a read that throws still leaves English mode on.
    setup.isEnglish = LanguageFilePresent(path);
    if (!setup.isEnglish) return setup;
    try {
        // What was read is used even when part of the file was over a limit.
        setup.changes = CaptionChanges(LanguageFile::Load(path, &setup.error));
    } catch (const std::exception& e) {
        // After an exception changes stays empty, and error holds the exception's text instead.
        setup.error = QString::fromStdString(e.what());
    }
    return setup;
}
