#include "base/Messages.h"

#include <QLocale>

#include <cstring>

namespace {

struct Pair {
    const char16_t* hungarian;
    const char16_t* english;
};

// Indexed by Msg; the texts are exact, trailing spaces included.
constexpr Pair kPairs[] = {
    {u"Hiba", u"Error"},
    {u"Könyvtár kiválasztása", u"Select Directory"},
    {u"Nincs kiválasztva a kimeneti könyvtár", u"No output directory is selected"},
    {u"Beolvasás kész", u"Scanning is complete"},
    {u"Db:", u"Count:"},
    {u"A file még nem került másolásra", u"The file has not been copied yet"},
    {u"Hiba a következö fájlnál ", u"Error with file "},
    {u"A fajlnev már létezik", u"The file name already exists"},
    {u"Epub olvasasi hiba valoszinüleg hibás fajl", u"Epub reading error is actually a faulty file"},
    {u"Kész", u"Ready"},
    {u"A kimeneti könyvtár nincs kiválasztva", u"The output directory is not selected"},
    {u"Törlés jováhagyása", u"Delete accepted"},
    {u"Törlöd az üres könyvtárakat ebböl a mappábol %s", u"Delete empty directories from this folder %s"},
    {u"Törlés", u"Delete"},
    {u"Mégse", u"Cancel"},
    {u"A kimeneti mappa nem létezik: %s", u"The output folder does not exist: %s"},
    {u"A kimeneti mappát teljes útvonallal add meg, \"/\" jellel kezdve: %s",
     u"Give the output folder as a full path, beginning with \"/\": %s"},
    {u"Előnézet: ", u"Preview: "},
    {u"Előnézet kész", u"Preview complete"},
    {u"%1 elhelyezve, %2 már megvolt, %3 sikertelen, %4 olvashatatlan", u"%1 filed, %2 already there, %3 failed, %4 unreadable"},
    {u"%1 elhelyezhető, %2 már megvolt, %3 sikertelen, %4 olvashatatlan",
     u"%1 would be filed, %2 already there, %3 failed, %4 unreadable"},
    {u"Leállítva: %1 / %2", u"Stopped at %1 of %2"},
    {u": ugyanez a könyv már ott van", u": the same book is there already"},
    {u": egy másik fájl áll ott ugyanezzel a névvel", u": a different file of the same name is there"},
    {u": egy korábbi sor könyve kerülne oda", u": an earlier row would file a book there"},
    {u"A napló nem írható, ezért a művelet leállt; a már elhelyezett könyvek visszavonhatók: %s",
     u"The journal cannot be written, so the pass stopped; the books filed before can be undone: %s"},
    {u"Nincs visszavonható művelet", u"There is no pass to undo"},
    {u"Utolsó művelet visszavonása", u"Undo last pass"},
    {u"Visszavonod a %1-kor a %2 mappába másolt %3 könyvet?", u"Take back the %3 books copied to %2 at %1?"},
    {u"Visszavonod a %1-kor a %2 mappába áthelyezett %3 könyvet?", u"Take back the %3 books moved to %2 at %1?"},
    {u"Visszavonod a %1-kor a %2 mappába másolt %3 könyvet?", u"Take back the %3 book copied to %2 at %1?"},
    {u"Visszavonod a %1-kor a %2 mappába áthelyezett %3 könyvet?", u"Take back the %3 book moved to %2 at %1?"},
    {u"Visszavonás", u"Undo"},
    {u"Visszavonva: %s", u"Taken back: %s"},
    {u"Maradt: %s", u"Stayed: %s"},
    {u"Visszavonva", u"Undone"},
    {u"%1 visszavonva, %2 maradt, %3 sikertelen", u"%1 taken back, %2 kept, %3 failed"},
    {u"%1 üres mappa törölve", u"%1 empty folders removed"},
    {u"%1 üres mappa törölve", u"%1 empty folder removed"},
    {u"A helyi menü bejegyzései nem írhatók ide: %s (VARNOK_SHELL_PREFIX): ez a mappa egy másik felhasználóé, emelt jogokkal pedig a bejegyzések a /usr/local/share alá kerülnének. Semmi sem változott.",
     u"The context-menu entries cannot be written below %s (VARNOK_SHELL_PREFIX): that folder belongs to another user, and with raised rights the entries would go below /usr/local/share instead. Nothing was changed."},
    {u"A jogosultság emelése nem sikerült: %s", u"Rights could not be raised: %s"},
    {u"Emelt jogok nélkül a saját menüdbe is regisztrálhatsz: indítsd a programot a VARNOK_SHELL_PREFIX változóval, amely egy saját mappádra mutat, például VARNOK_SHELL_PREFIX=~/.local/share varnok",
     u"To register in your own menus without raised rights, start the program with VARNOK_SHELL_PREFIX naming a folder of your own, for example VARNOK_SHELL_PREFIX=~/.local/share varnok"},
    {u"A könyvben: %s", u"The book says: %s"},
    {u"A könyvben nincs ilyen adat", u"The book gives no such value"},
    {u"A könyv nem olvasható: %s", u"The book cannot be read: %s"},
    {u"a cél már létezik", u"the target exists"},
    {u"nem hozható létre fájl a célmappában", u"cannot create a file in the target folder"},
    {u"a másolás nem sikerült", u"copy failed"},
    {u"a lemezre írás nem sikerült", u"flush failed"},
    {u"a cél nem kaphatja meg a nevét", u"cannot name the target"},
    {u"a forrás nem nyitható meg", u"cannot open the source"},
    {u"a forrás nem olvasható", u"cannot read the source"},
    {u"a forrás nem közönséges fájl", u"the source is not a regular file"},
    {u"a célmappa nem nyitható meg", u"cannot open the target folder"},
    {u"a célmappa nem olvasható", u"cannot read the target folder"},
    {u"a forrás nem törölhető", u"cannot remove the source"},
    {u"a forrás egy mappa", u"the source is a folder"},
    {u"a könyv megváltozott másolás közben", u"the book changed while it was being copied"},
    {u"az áthelyezés nem sikerült", u"cannot move"},
    {u"egy korábbi sor már áthelyezte ezt a könyvet", u"an earlier row moved this book away"},
    {u"egy mappaszint \".\" vagy \"..\"", u"a folder level is \".\" or \"..\""},
    {u"a mappa nem hozható létre: %s", u"cannot create the folder: %s"},
    {u"a cél helyén egy mappa áll", u"a folder stands at the target path"},
    {u"nem hozható létre a mappa: %s", u"cannot create the folder %s"},
    {u"a mappa neve túl hosszú: %s", u"the folder name is too long: %s"},
    {u"a mappa nem írható: %s", u"the folder is not writable: %s"},
    {u"a fájlnév túl hosszú: %s", u"the file name is too long: %s"},
    {u"a könyv mappája nem írható: %s", u"the book's folder is not writable: %s"},
    {u"nem mappa: %s", u"not a folder: %s"},
    {u"egy fájl áll a mappa helyén: %s", u"a file stands where a folder is needed: %s"},
    {u"nem hozható létre a naplómappa: %s", u"cannot create the journal folder %s"},
    {u"nem hozható létre napló ebben a mappában: %s", u"cannot create a journal in %s"},
    {u"a napló nem írható: %s", u"cannot write the journal %s"},
    {u"a napló nem írható lemezre: %s", u"cannot write the journal %s to disk"},
    {u"a cél nem olvasható", u"cannot read the target"},
    {u"a forrás mappája nem hozható létre újra", u"cannot make the source folder again"},
    {u"a másolat nem vethető össze a forrásával", u"cannot compare the copy with its source"},
    {u"a másolat nem törölhető", u"cannot delete the copy"},
    {u"%s. sor", u"line %s"},
    {u"nem JSON-objektum", u"not a JSON object"},
    {u"nem rendezésnapló", u"not a pass journal"},
    {u"egy könyv az útvonalai nélkül", u"a book without its paths"},
    {u"ismeretlen sortípus: '%s'", u"unknown line type '%s'"},
    {u"a napló nem nyitható meg: %s", u"cannot open the journal %s"},
    {u"a napló üres", u"the journal is empty"},
    {u"ismeretlen naplóváltozat: %s", u"unknown journal version %s"},
    {u"egy útvonal nem abszolút", u"a path is not absolute"},
    {u"nincs ilyen könyv a naplóban", u"no such book in the journal"},
    {u"a rendezés még fut", u"the pass is still running"},
    {u"a rendezés visszavonása már folyik", u"an undo of this pass is running already"},
    {u"a hivatkozás nem hozható létre újra", u"cannot make the link again"},
    {u"Hátravan: %s", u"Left: %s"},
    {u"hosszabb bármely naplósornál", u"longer than any journal line"},
    {u"a napló nagyobb %s bájtnál", u"the journal is larger than %s bytes"},
    {u"nem közönséges fájl", u"not a regular file"},
    {u"kihagyva, mert nem olvasható: %s", u"passed over, since it cannot be read: %s"},
    {u"a könyvet egy másik program még írja", u"another program is still writing the book"},
    {u" (ASCII névvel: az eszköz az eredetit nem fogadja el)", u" (under an ASCII name: the device refuses the original)"},
};

static_assert(sizeof(kPairs) / sizeof(kPairs[0]) == static_cast<size_t>(Msg::FiledUnderAsciiName) + 1,
              "every message needs its pair");

}  // namespace

QString Message(Msg msg, bool english)
{
    const Pair& pair = kPairs[static_cast<size_t>(msg)];
    return QString::fromUtf16(english ? pair.english : pair.hungarian);
}

QString Message(Msg msg, bool english, const QString& argument)
{
    return Message(msg, english).replace(QStringLiteral("%s"), argument);
}

QString GroupedNumber(qsizetype n, bool english)
{
    static const QLocale hungarian(QLocale::Hungarian, QLocale::Hungary);
    static const QLocale britishEnglish(QLocale::English, QLocale::UnitedKingdom);
    return (english ? britishEnglish : hungarian).toString(static_cast<qlonglong>(n));
}

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString FaultText(const Fault& fault, bool english)
{
    if (fault.IsEmpty()) return {};
    QString text = Message(*fault.msg, english, fault.argument);
    if (fault.error != 0) text += QStringLiteral(": ") + SystemReason(fault.error);
    return text;
}
