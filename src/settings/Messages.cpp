/*
 * Maps each Msg value to a fixed pair of Hungarian and English texts held in one table ordered
 * like the enum, so an enumerator's value is its row index. The one-argument Message picks a
 * column by the english flag. The three-argument form builds on it and substitutes its argument
 * for "%s".
 */
#include "Messages.h"

namespace {

// One row of the table; both texts are null-terminated UTF-16 literals.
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
    {u"Előnézet: ", u"Preview: "},
    {u"Előnézet kész", u"Preview complete"},
    {u"Ez a művelet nem vonható vissza: %s", u"This pass cannot be undone: %s"},
    {u"Nincs visszavonható művelet", u"There is no pass to undo"},
    {u"Utolsó művelet visszavonása", u"Undo last pass"},
    {u"Visszavonod %s könyv másolását?", u"Take back the copies of %s books?"},
    {u"Visszavonod %s könyv áthelyezését?", u"Move %s books back?"},
    {u"Visszavonás", u"Undo"},
    {u"Visszavonva: %s", u"Taken back: %s"},
    {u"Maradt: %s", u"Stayed: %s"},
    {u"A helyi menü bejegyzései nem írhatók ide: %s (VARNOK_SHELL_PREFIX): ez a mappa egy másik felhasználóé, emelt jogokkal pedig a bejegyzések a /usr/local/share alá kerülnének. Semmi sem változott.",
     u"The context-menu entries cannot be written below %s (VARNOK_SHELL_PREFIX): that folder belongs to another user, and with raised rights the entries would go below /usr/local/share instead. Nothing was changed."},
};

// Counts rows against the last enumerator plus one, so a Msg added without a row, or a row without
// a Msg, stops the build as long as ShellPrefixRefused stays the last enumerator.
static_assert(sizeof(kPairs) / sizeof(kPairs[0]) == static_cast<size_t>(Msg::ShellPrefixRefused) + 1,
              "every message needs its pair");

}  // namespace

QString Message(Msg msg, bool english)
{
    // The rows must stay in the enum's order, since the enumerator's value alone picks the row.
    const Pair& pair = kPairs[static_cast<size_t>(msg)];
    return QString::fromUtf16(english ? pair.english : pair.hungarian);
}

QString Message(Msg msg, bool english, const QString& argument)
{
    // Every "%s" is replaced in one pass, so a "%s" inside argument is not expanded again; e.g.
    // OutputDirMissing with "/x" in English gives "The output folder does not exist: /x".
    return Message(msg, english).replace(QStringLiteral("%s"), argument);
}
