// The texts of varnok-cli, in each language: its help, its complaints, and what its passes and
// its watch report.

#include "base/TextTable.h"

namespace {

// In the order of enum Msg, one text per language in the order of enum Language; the texts are
// exact, trailing spaces and line breaks included.
constexpr TextEntry kTexts[] = {
    // varnok-cli as a whole: the overall help, and what every command says about its arguments
    {Msg::CliUsage, {u"Használat: varnok-cli PARANCS [ARGUMENTUMOK...]\n", u"Usage: varnok-cli COMMAND [ARGS...]\n"}},
    {Msg::CliTryHelp, {u"Bővebben: 'varnok-cli --help'\n", u"Try 'varnok-cli --help'\n"}},
    {Msg::CliCommandsHeading, {u"\nParancsok:\n", u"\nCommands:\n"}},
    {Msg::CliHelpCommandLine, {u"  %1  egy parancs súgója\n", u"  %1  the help of a command\n"}},
    {Msg::CliHelpCommandLabel, {u"help PARANCS", u"help COMMAND"}},
    {Msg::CliVersionLine, {u"  %1  a program verziója\n", u"  %1  the program's version\n"}},
    {Msg::CliCommandOptionsHint,
     {u"\nEgy parancs kapcsolói: 'varnok-cli PARANCS --help'.\n",
      u"\nRun 'varnok-cli COMMAND --help' for the options of a command.\n"}},
    {Msg::CliUnknownCommand, {u"ismeretlen parancs: '%1'", u"unknown command '%1'"}},
    {Msg::CliHelpTakesOneCommand, {u"a help egy parancsot vár", u"help takes one command"}},
    {Msg::CliCommandUsage, {u"Használat: varnok-cli %1 %2\n", u"Usage: varnok-cli %1 %2\n"}},
    {Msg::CliTryCommandHelp, {u"Bővebben: 'varnok-cli %1 --help'\n", u"Try 'varnok-cli %1 --help'\n"}},
    {Msg::CliHelpOption, {u"ez a súgó", u"this help"}},
    {Msg::CliUnknownOption, {u"ismeretlen kapcsoló: '%1'", u"unknown option '%1'"}},
    {Msg::CliOptionTakesNoValue, {u"a(z) %1 kapcsoló nem kap értéket", u"%1 takes no value"}},
    {Msg::CliOptionNeedsValue, {u"a(z) %1 után %2 kell", u"%1 needs %2"}},
    {Msg::CliOutputRequired, {u"a --output MAPPA kötelező", u"--output DIR is required"}},
    {Msg::CliNotAFolder, {u"nem mappa: %1", u"not a folder: %1"}},
    {Msg::CliNoBooksIn, {u"nincs könyv itt: %1", u"no books found in %1"}},

    // The options of the commands that file books (organize, watch), and the pass they run
    {Msg::CliOutputOption, {u"a kimeneti mappa; ha nincs, létrejön", u"the output folder; created when missing"}},
    {Msg::CliDirValue, {u"MAPPA", u"DIR"}},
    {Msg::CliMoveOption, {u"áthelyezés (alapból másolás)", u"move the books (default: copy)"}},
    {Msg::CliRenameOption,
     {u"fájlnév: none (marad), author-title (alapértelmezés), title-author",
      u"file name: none (keep), author-title (default), title-author"}},
    {Msg::CliModeValue, {u"MÓD", u"MODE"}},
    {Msg::CliLevelsOption,
     {u"mappaszintek vesszővel: language, author, series, title\n"
      u"(mindig ebben a sorrendben egymásba; alapból: author)",
      u"folder levels, a comma list of language, author, series, title\n"
      u"(always nested in that order; default: author)"}},
    {Msg::CliListValue, {u"LISTA", u"LIST"}},
    {Msg::CliNoFoldersOption, {u"minden könyv közvetlenül a MAPPA-ba kerül", u"put every book straight into DIR"}},
    {Msg::CliAsciiNamesOption,
     {u"mappa- és fájlnevek csak ASCII betűkkel (Ősz: Osz, Толстой: Tolstoj); egy\n"
      u"csak ASCII neveket elfogadó eszközön ez magától is így lesz",
      u"folder and file names in ASCII letters only, accents taken off and other\n"
      u"scripts in Latin letters; on a device that takes no other names this happens\n"
      u"by itself"}},
    {Msg::CliOnClashOption,
     {u"ha egy másik könyv áll a könyv nevén: skip (kimarad, alapból), language (a nyelve\n"
      u"kerül a neve végére: [de]) vagy number (sorszám: (2)); ugyanaz a könyv mindig kimarad",
      u"when another book holds a book's name: skip (leave it, the default), language (its\n"
      u"language is added to its name: [de]) or number (a number: (2)); the same book is\n"
      u"always left"}},
    {Msg::CliHowValue, {u"HOGYAN", u"HOW"}},
    {Msg::CliUnknownOnClash, {u"ismeretlen --on-clash érték: '%1'", u"unknown --on-clash value '%1'"}},
    {Msg::CliUnknownRenameMode, {u"ismeretlen átnevezési mód: '%1'", u"unknown rename mode '%1'"}},
    {Msg::CliUnknownFolderLevel, {u"ismeretlen mappaszint: '%1'", u"unknown folder level '%1'"}},
    {Msg::CliLevelsWithoutFolders,
     {u"a --levels és a --no-folders kizárja egymást", u"--levels and --no-folders exclude each other"}},
    {Msg::CliOutputFolderUnusable,
     {u"a kimeneti mappa nem használható: %1: %2", u"cannot use the output folder %1: %2"}},
    {Msg::CliPassInterrupted,
     {u"leállítva; a hátralévő könyvek kimaradtak", u"stopped; the remaining books were passed over"}},
    {Msg::CliCopiesNotFlushed, {u"a másolatok lemezre írása sikertelen", u"writing the copies to disk failed"}},
    {Msg::CliPassStoppedNoJournal,
     {u"a napló nem írható, ezért a művelet leállt; a már elhelyezett könyvek "
      u"visszavonhatók: %1",
      u"the journal cannot be written, so the pass stopped; the books filed before "
      u"can be undone: %1"}},
    {Msg::CliPassFinished, {u"%1: %2, %3 mp\n", u"%1: %2, %3 s\n"}},
    {Msg::CliDecimalMark, {u",", u"."}},

    // organize
    {Msg::CliOrganizeSummary,
     {u"a könyveket a kimeneti mappa fájába rendezi", u"file books into the output folder tree"}},
    {Msg::CliOrganizeSynopsis, {u"--output MAPPA [KAPCSOLÓK] ÚTVONAL...", u"--output DIR [OPTIONS] PATH..."}},
    {Msg::CliOrganizeDescription,
     {u"Minden könyvet a MAPPA alá helyez, ahogy az ablak indítógombja. Az ÚTVONAL-ak könyvfájlok\n"
      u"(.epub, .pdf, .mobi, .azw, .azw3, .prc, .fb2, .fb2.zip, .cbz, .cbr) vagy mappák; a mappákban\n"
      u"minden mélységben ilyen fájlokat keres, a megadás sorrendjében. Minden fájl a saját\n"
      u"kiterjesztését tartja meg. A nem EPUB könyv, amely nem ad címet (pl. egy beszkennelt PDF),\n"
      u"a fájlneve alatt kerül a helyére.\n"
      u"Ha a kimeneti mappa egy átkeresett mappán belül van, a keresés kihagyja.\n"
      u"A --title, --author, --language és --series a könyv saját értéke helyett áll, a cél\n"
      u"ugyanazokkal a szabályokkal áll össze; üres SZÖVEG üres értéket ad. A könyvfájl nem változik.\n",
      u"Files each book below DIR, as the window's start button does. PATHs are book files (.epub,\n"
      u".pdf, .mobi, .azw, .azw3, .prc, .fb2, .fb2.zip, .cbz, .cbr) or folders, searched recursively\n"
      u"for them, handled in the order given. Each file keeps its own extension; a book in another\n"
      u"format than EPUB that names no title (a scanned PDF, say) is filed under its file name. An\n"
      u"output folder inside a searched folder is left out of the search.\n"
      u"--title, --author, --language and --series stand in for the book's own value, and the\n"
      u"target is composed by the same rules; an empty TEXT gives an empty value. The book files\n"
      u"are never changed.\n"}},
    {Msg::CliOrganizeEpilogue,
     {u"Minden könyv egy sort ír: EREDMÉNY<TAB>ÁLLAPOT<TAB>MEGJELENÍTETT ÚTVONAL<TAB>FORRÁS.\n"
      u"Eredmények: 1 elhelyezve, 2 a másolás vagy áthelyezés sikertelen, 3 a cél már létezik,\n"
      u"4 a könyv nem olvasható, vagy a mappája nem hozható létre. Hogy mi volt a hiba, a\n"
      u"szabványos hibakimenetre kerül, terminálon a végén egy összegző sor is.\n"
      u"Kilépési kód: 0, ha minden könyv a helyére került (próbánál kerülne), 1, ha valamelyik\n"
      u"nem, vagy egy könyv sem volt, 2 hibás használatnál, vagy ha a kimeneti mappa nem\n"
      u"használható.\n",
      u"Each book prints one line: OUTCOME<TAB>STATUS<TAB>DISPLAY PATH<TAB>SOURCE.\n"
      u"Outcomes: 1 filed, 2 the copy or move failed, 3 the target exists, 4 the book cannot be\n"
      u"read or its folder cannot be made. Why a book failed goes to stderr, and on a terminal\n"
      u"a summary line ends the pass.\n"
      u"Exit status: 0 when every book was filed (or would be, in a dry run), 1 when any was not\n"
      u"or no book was found at all, 2 on a usage error or an output folder that cannot be used.\n"}},
    {Msg::CliTitleOption,
     {u"minden könyv ezzel a címmel kerül a helyére, a sajátja helyett",
      u"file every book under this title instead of its own"}},
    {Msg::CliAuthorOption,
     {u"minden könyv ezzel a szerzővel kerül a helyére, a sajátja helyett",
      u"file every book under this author instead of its own"}},
    {Msg::CliLanguageOption,
     {u"minden könyv ezzel a nyelvvel kerül a helyére, a sajátja helyett",
      u"file every book under this language instead of its own"}},
    {Msg::CliSeriesOption,
     {u"minden könyv ezzel a sorozattal kerül a helyére, a sajátja helyett",
      u"file every book under this series instead of its own"}},
    {Msg::CliTextValue, {u"SZÖVEG", u"TEXT"}},
    {Msg::CliOrganizeDryRunOption,
     {u"minden célt összeállít és ellenőriz, minden könyvet megnyit, de semmit\n"
      u"nem változtat",
      u"compose and check every target, open every book, change nothing"}},
    {Msg::CliOrganizeJsonOption,
     {u"könyvenként egy JSON objektum: file, outcome, status, target, display",
      u"one JSON object per book: file, outcome, status, target, display"}},
    {Msg::CliOrganizeNoPath, {u"nincs megadva könyv vagy mappa", u"no book or folder given"}},
    {Msg::CliNeitherBookNorFolder, {u"se nem könyvfájl, se nem mappa: %1", u"neither a book file nor a folder: %1"}},
    {Msg::CliOutputInsideSearch,
     {u"a kimeneti mappa (%1) a(z) %2 mappán belül van; a keresés kihagyja",
      u"the output folder %1 lies inside %2; the search leaves it out"}},
    {Msg::CliSearchEndedEarly, {u"a(z) %1 keresése idő előtt véget ért", u"the search of %1 ended early"}},

    // info
    {Msg::CliInfoSummary,
     {u"kiírja a könyvek adatait, gerincét és tartalomjegyzékét", u"print the metadata, spine and contents of books"}},
    {Msg::CliInfoSynopsis, {u"[--json] ÚTVONAL...", u"[--json] PATH..."}},
    {Msg::CliInfoDescription,
     {u"Megnyit minden könyvet, és kiírja a formátumát (Format: EPUB, PDF, MOBI, AZW3, FB2, FB2.ZIP,\n"
      u"CBZ, CBR), az adatait (Title, Creator, Language, Series, SeriesIndex, Publisher, Date,\n"
      u"Identifier, Isbn, Subjects, Version, CoverPath, OpfPath), a jegyzék, a gerinc és az olvasási\n"
      u"sorrend elemeinek számát és a tartalomjegyzéket. A Version, a CoverPath, az OpfPath, a\n"
      u"számok és a tartalomjegyzék csak EPUB könyvnél nem üres. Egy mappa a benne, bármilyen\n"
      u"mélységben található összes könyvfájlt jelenti.\n",
      u"Opens each book and prints its format (Format: EPUB, PDF, MOBI, AZW3, FB2, FB2.ZIP, CBZ,\n"
      u"CBR), its metadata (Title, Creator, Language, Series, SeriesIndex, Publisher, Date,\n"
      u"Identifier, Isbn, Subjects, Version, CoverPath, OpfPath), the number of manifest items,\n"
      u"spine and reading-order entries, and the contents entries. Version, CoverPath, OpfPath,\n"
      u"the numbers and the contents are given for EPUB books only. A folder stands for every book\n"
      u"file below it, at any depth.\n"}},
    {Msg::CliInfoEpilogue,
     {u"Kilépési kód: 0, ha minden könyv megnyílt, 1, ha valamelyik nem, vagy egy könyv sem\n"
      u"volt, 2 hibás használatnál.\n",
      u"Exit status: 0 when every book opened, 1 when any failed or no book was found at all,\n"
      u"2 on a usage error.\n"}},
    {Msg::CliInfoJsonOption,
     {u"könyvenként egy JSON objektum egy sorban: \"File\", és vagy a fenti\n"
      u"mezők (a Titles és Creators mezőkkel, mindegyik a dokumentum\n"
      u"sorrendjében, valamint ManifestItems, SpineCount, ReadingOrderCount\n"
      u"és Toc mezőkkel), vagy \"Error\" a hibaüzenettel",
      u"one JSON object per book and line: \"File\" and either the fields\n"
      u"above (with Titles and Creators, every one in document order,\n"
      u"ManifestItems, SpineCount, ReadingOrderCount and Toc) or \"Error\"\n"
      u"with the message"}},
    {Msg::CliInfoNoPath, {u"adj meg legalább egy könyvet vagy mappát", u"name at least one book or folder"}},

    // clean-empty
    {Msg::CliCleanSummary, {u"törli egy mappa alatt az üres mappákat", u"remove the empty folders below a folder"}},
    {Msg::CliCleanSynopsis, {u"[--yes] MAPPA", u"[--yes] DIR"}},
    {Msg::CliCleanDescription,
     {u"Törli a MAPPA alatti üres mappákat, és magát a MAPPA-t is, ha végül üres marad. A \".\"\n"
      u"kezdetű nevű mappákhoz nem nyúl, és ezek, mint a rejtett fájlok is, tartalomnak számítanak,\n"
      u"kivéve a félbeszakadt rendezés ideiglenes fájljait (.varnok-XXXXXX.part), amelyeket már\n"
      u"semmilyen folyamat nem használ: ezek előbb törlődnek.\n"
      u"Előbb megkérdezi (a válasz: i, igen, y vagy yes), hacsak nincs megadva a --yes. Minden\n"
      u"törölt mappát kiír.\n",
      u"Removes every empty folder below DIR, and DIR itself when it ends up empty. Folders\n"
      u"whose names begin with \".\" are left alone and count as content, as do hidden files,\n"
      u"except the temporary files of an interrupted pass (.varnok-XXXXXX.part) that no process\n"
      u"holds any more: those are removed first.\n"
      u"Asks first (answer y or yes) unless --yes is given. Prints each removed folder.\n"}},
    {Msg::CliCleanEpilogue,
     {u"Kilépési kód: 0, ha a bejárás végigért, 1, ha a kérdésre nem a válasz, vagy a MAPPA nem\n"
      u"olvasható, 2 hibás használatnál.\n",
      u"Exit status: 0 when the walk ran to its end, 1 when it was declined or DIR could not\n"
      u"be read, 2 on a usage error.\n"}},
    {Msg::CliCleanYesOption, {u"nem kérdez, rögtön töröl", u"remove without asking"}},
    {Msg::CliYesAnswer, {u"i", u"y"}},
    {Msg::CliConfirmingAnswers, {u"i igen y yes", u"y yes"}},
    {Msg::CliCleanOneFolder, {u"pontosan egy mappát adj meg", u"name exactly one folder"}},
    {Msg::CliCleanFolderNameEmpty, {u"a mappa neve üres", u"the folder name is empty"}},
    {Msg::CliCleanNothingRemoved, {u"Nem törlődött semmi.\n", u"Nothing was removed.\n"}},
    {Msg::CliCleanCannotReadFolder, {u"a mappa nem olvasható: %1", u"cannot read the folder %1"}},
    {Msg::CliCleanFinished, {u"%1 (%2 üres mappa törölve)\n", u"%1 (%2 empty folders removed)\n"}},
    {Msg::CliCleanFinishedOne, {u"%1 (%2 üres mappa törölve)\n", u"%1 (%2 empty folder removed)\n"}},
    {Msg::CliCleanRemovedLine, {u"törölve\t%1\n", u"removed\t%1\n"}},

    // send
    {Msg::CliSendSummary,
     {u"átad egy könyvet vagy mappát a futó Varnok ablaknak", u"hand a book or folder to the running Varnok window"}},
    {Msg::CliSendSynopsis, {u"ÚTVONAL", u"PATH"}},
    {Msg::CliSendDescription,
     {u"Átadja az ÚTVONAL-at a felhasználó futó Varnok ablakának: egy mappában könyveket keres,\n"
      u"egy könyvfájlt (.epub, .pdf, .mobi, .azw, .azw3, .prc, .fb2, .fb2.zip, .cbz, .cbr) a listára\n"
      u"tesz. A relatív ÚTVONAL az aktuális mappától számít.\n",
      u"Hands PATH to the Varnok window that runs for this user: a folder is searched for books,\n"
      u"a book file (.epub, .pdf, .mobi, .azw, .azw3, .prc, .fb2, .fb2.zip, .cbz, .cbr) is listed.\n"
      u"A relative PATH is taken from the current folder.\n"}},
    {Msg::CliSendEpilogue,
     {u"Kilépési kód: 0, ha az ablak átvette az útvonalat, 1, ha az ÚTVONAL nem létezik vagy nem\n"
      u"könyvfájl és nem is mappa, ha nem fut Varnok ablak, vagy ha nem vette át, 2 hibás\n"
      u"használatnál.\n",
      u"Exit status: 0 when the window took the path, 1 when PATH does not exist or is neither a\n"
      u"folder nor a book file, when no Varnok window is running or when it did not take the\n"
      u"path, 2 on a usage error.\n"}},
    {Msg::CliSendOnePath, {u"pontosan egy ÚTVONAL kell", u"expects exactly one PATH"}},
    {Msg::CliSendPathEmpty, {u"az ÚTVONAL üres", u"PATH is empty"}},
    {Msg::CliSendNoSuchPath, {u"nincs ilyen fájl vagy mappa: %1", u"no such file or folder: %1"}},
    {Msg::CliSendNotEpub,
     {u"nem könyvfájl (a neve nem .epub, .pdf, .mobi, .azw, .azw3, .prc, .fb2, .fb2.zip, .cbz vagy .cbr végű): %1",
      u"not a book file (its name does not end in .epub, .pdf, .mobi, .azw, .azw3, .prc, .fb2, .fb2.zip, .cbz "
      u"or .cbr): %1"}},
    {Msg::CliSendPathTooLong, {u"az ÚTVONAL túl hosszú", u"PATH is too long"}},
    {Msg::CliSendNoWindow, {u"nem fut Varnok ablak", u"no Varnok window is running"}},
    {Msg::CliSendWindowUnreachable, {u"a Varnok ablak nem érhető el: %1", u"cannot reach the Varnok window: %1"}},
    {Msg::CliSendNotTaken, {u"az ablak nem vette át az útvonalat", u"the window did not take the path"}},

    // undo
    {Msg::CliUndoSummary,
     {u"visszavonja az utolsó rendezést a naplójából", u"take the last pass back from its journal"}},
    {Msg::CliUndoSynopsis,
     {u"[--dry-run] [--wait] [--json] [NAPLÓ] | --list [--json]",
      u"[--dry-run] [--wait] [--json] [JOURNAL] | --list [--json]"}},
    {Msg::CliUndoDescription,
     {u"Visszavonja az utolsó, még vissza nem vont rendezést, vagy a megadott NAPLÓ-ét. A naplók\n"
      u"helye: $XDG_STATE_HOME/Varnok/journal/ (alapból ~/.local/state). Az áthelyezett könyv\n"
      u"visszakerül a forrás helyére, semmit nem írva felül; ha ott már más van, a könyv a\n"
      u"gyűjteményben marad. A másolatot csak akkor törli, ha bájtra egyezik a forrásával. A\n"
      u"rendezés által létrehozott mappák közül az üreseket törli, a legmélyebbel kezdve. Ami\n"
      u"nem került vissza (például mert a forrás meghajtója nincs csatlakoztatva), azt egy újabb\n"
      u"visszavonás pótolja; a már visszavont könyveket nem érinti. Amíg a rendezés fut, a\n"
      u"visszavonás nem indul el (a --wait megvárja a végét).\n",
      u"Takes back the last pass that has not been undone, or the pass of JOURNAL. Journals are\n"
      u"kept in $XDG_STATE_HOME/Varnok/journal/ (default ~/.local/state). A moved book goes back\n"
      u"to its source path without replacing anything; when that path is taken, the book stays\n"
      u"in the collection. A copy is deleted only while it matches its source byte for byte.\n"
      u"The folders that the pass made are removed, deepest first, when they are empty. What\n"
      u"could not be taken back (say, because the source's drive is not there) is taken back by\n"
      u"undo run again, which leaves the books already back alone. While the pass still runs,\n"
      u"undo refuses (--wait waits for it to end).\n"}},
    {Msg::CliUndoEpilogue,
     {u"Minden könyv egy sort ír: EREDMÉNY<TAB>ÁLLAPOT<TAB>CÉL<TAB>FORRÁS. Eredmények: 1 visszavonva,\n"
      u"2 sikertelen, 3 szándékosan a gyűjteményben maradt (az állapot megmondja, miért).\n"
      u"A --list soronként: IDŐ<TAB>MÓD<TAB>KÖNYVEK<TAB>KIMENETI MAPPA<TAB>ÁLLAPOT<TAB>NAPLÓ; egy\n"
      u"olvashatatlan napló: -<TAB>-<TAB>-<TAB>-<TAB>olvashatatlan: OK<TAB>NAPLÓ.\n"
      u"Kilépési kód: 0, ha minden visszavonva, 1, ha valami nem, vagy nincs mit visszavonni,\n"
      u"2 hibás használatnál.\n",
      u"Each book prints one line: OUTCOME<TAB>STATUS<TAB>TARGET<TAB>SOURCE. Outcomes: 1 taken\n"
      u"back, 2 failed, 3 kept in the collection on purpose (the status says why).\n"
      u"--list prints one line per journal: TIME<TAB>MODE<TAB>BOOKS<TAB>OUTPUT<TAB>STATE<TAB>JOURNAL;\n"
      u"a journal that cannot be read: -<TAB>-<TAB>-<TAB>-<TAB>cannot be read: WHY<TAB>JOURNAL.\n"
      u"Exit status: 0 when everything was taken back, 1 when anything was not or there is\n"
      u"nothing to undo, 2 on a usage error.\n"}},
    {Msg::CliUndoDryRunOption, {u"mindent eldönt, de semmit nem változtat", u"decide every book, change nothing"}},
    {Msg::CliUndoJsonOption, {u"soronként egy JSON objektum", u"one JSON object per line"}},
    {Msg::CliUndoWaitOption, {u"ha a rendezés még fut, megvárja a végét", u"wait for a pass that still runs to end"}},
    {Msg::CliUndoListOption, {u"a naplók listája, a legújabb elöl", u"list the journals, newest first"}},
    {Msg::CliUndoOneJournal, {u"legfeljebb egy NAPLÓ adható meg", u"name at most one JOURNAL"}},
    {Msg::CliUndoListTakesOnlyJson,
     {u"a --list mellé csak a --json adható meg", u"--list takes only --json beside it"}},
    {Msg::CliUndoNoPass, {u"nincs visszavonható rendezés", u"there is no pass to undo"}},
    {Msg::CliUndoDoneAlready, {u"ez a rendezés már vissza van vonva: %1", u"this pass has been undone already: %1"}},
    {Msg::CliUndoCutLineKept,
     {u"a napló utolsó sora csonka (a rendezés félbeszakadt); a(z) %1 könyv mégis a gyűjteményben "
      u"van, ezért a sorát újraírtam: %2",
      u"the journal's last line is cut off (the pass was stopped midway), but the book it names, "
      u"%1, is in the collection: its line is kept: %2"}},
    {Msg::CliUndoCutLineDropped,
     {u"a napló utolsó sora csonka (a rendezés félbeszakadt), ezért elhagytam; a könyve nem mozdult: %1",
      u"the journal's last line is cut off (the pass was stopped midway) and was dropped; its book "
      u"was never moved: %1"}},
    {Msg::CliUndoCannotWriteJournal, {u"a napló nem írható: %1", u"cannot write to the journal: %1"}},
    {Msg::CliUndoDryRunFinished,
     {u"%1: %2 visszavonható, %3 maradna, %4 sikertelen lenne\n",
      u"%1: %2 would be taken back, %3 would stay, %4 would fail\n"}},
    {Msg::CliUndoFinished,
     {u"%1: %2 visszavonva, %3 maradt, %4 sikertelen, %5 hátravan, %6 mappa törölve\n",
      u"%1: %2 taken back, %3 kept, %4 failed, %5 left, %6 folders removed\n"}},
    {Msg::CliUndoNoJournals, {u"még nincs rendezésnapló", u"no pass has been recorded yet"}},
    {Msg::CliJournalRunning, {u"fut", u"running"}},
    {Msg::CliJournalUndone, {u"visszavonva", u"undone"}},
    {Msg::CliJournalPartlyUndone, {u"részben visszavonva, %1 hátravan", u"partly undone, %1 left"}},
    {Msg::CliJournalCanBeUndone, {u"visszavonható", u"can be undone"}},
    {Msg::CliJournalUnreadable, {u"olvashatatlan: %1", u"cannot be read: %1"}},
    {Msg::CliJournalMove, {u"áthelyezés", u"move"}},
    {Msg::CliJournalCopy, {u"másolás", u"copy"}},

    // watch: the command, its settings file, and what the watch says while it runs
    {Msg::CliWatchSummary,
     {u"a mappákba érkező könyveket folyamatosan rendezi", u"file books as they arrive in watched folders"}},
    {Msg::CliWatchSynopsis,
     {u"--output MAPPA [KAPCSOLÓK] FIGYELT...  |  --config FÁJL",
      u"--output DIR [OPTIONS] FOLDER...  |  --config FILE"}},
    {Msg::CliWatchDescription,
     {u"Figyeli a FIGYELT mappákat és minden almappájukat, és minden beérkező könyvet (.epub, .pdf,\n"
      u".mobi, .azw, .azw3, .prc, .fb2, .fb2.zip, .cbz, .cbr) a MAPPA alá helyez, ahogy az organize.\n"
      u"Egy könyvet akkor vesz fel, ha elkészült: írás után lezárták vagy beköltöztették, és kb.\n"
      u"két másodpercig nem változott. A félkész letöltéseket (.part,\n"
      u".crdownload, .download, .tmp) és a rejtett neveket nem veszi fel, csak átnevezésük után.\n"
      u"Az együtt érkező könyvek egy rendezés, egy napló: az undo az utolsó adagot vonja vissza, és\n"
      u"amit visszatett, ott marad, amíg nem változik. Induláskor előbb a már ott lévő könyveket\n"
      u"helyezi el, hacsak nincs --new-only. A Ctrl-C vagy a SIGTERM állítja le. A --config FÁJL\n"
      u"a kimeneti mappát, a figyelt mappákat és a kapcsolókat a FÁJL-ból veszi (lásd\n"
      u"varnok-cli(1)); a varnok-watch szolgáltatás a ~/.config/Varnok/watch.conf fájlt olvassa.\n",
      u"Watches each FOLDER and every folder below it, and files each book that arrives there\n"
      u"(.epub, .pdf, .mobi, .azw, .azw3, .prc, .fb2, .fb2.zip, .cbz, .cbr) below DIR, as organize\n"
      u"does. A book is taken once it is complete: closed after writing or moved in, and unchanged\n"
      u"for about two seconds. Unfinished downloads (.part,\n"
      u".crdownload, .download, .tmp) and hidden names are left until they are renamed. Books\n"
      u"that arrive together are filed in one pass with one journal, so undo takes back the last\n"
      u"batch; the books it puts back stay there until they change. The books already there are\n"
      u"filed first, unless --new-only. Runs until Ctrl-C or SIGTERM. With --config FILE the\n"
      u"output folder, the folders and the options come from FILE (see varnok-cli(1)); the\n"
      u"varnok-watch service reads ~/.config/Varnok/watch.conf.\n"}},
    {Msg::CliWatchEpilogue,
     {u"Minden könyv egy sort ír, mint az organize: EREDMÉNY<TAB>ÁLLAPOT<TAB>MEGJELENÍTETT ÚTVONAL<TAB>\n"
      u"FORRÁS. Kilépési kód: 0 a Ctrl-C vagy a SIGTERM után, 1, ha a mappák egyáltalán nem\n"
      u"figyelhetők, 2 hibás használatnál, hibás vagy hiányzó beállítófájlnál, vagy ha a kimeneti\n"
      u"mappa nem használható.\n",
      u"Each book prints one line, as organize does: OUTCOME<TAB>STATUS<TAB>DISPLAY PATH<TAB>SOURCE.\n"
      u"Exit status: 0 after Ctrl-C or SIGTERM, 1 when folders cannot be watched at all, 2 on a\n"
      u"usage error, a wrong or missing settings file, or an output folder that cannot be used.\n"}},
    {Msg::CliWatchNewOnlyOption,
     {u"a már ott lévő könyveket nem helyezi el", u"leave the books that are there already"}},
    {Msg::CliWatchNoNotifyOption, {u"nincs asztali értesítés", u"show no desktop notifications"}},
    {Msg::CliWatchConfigOption,
     {u"minden beállítás ebből a fájlból (más kapcsoló és mappa nélkül)",
      u"take everything from this file (no other option or folder)"}},
    {Msg::CliFileValue, {u"FÁJL", u"FILE"}},
    {Msg::CliWatchConfigTakesNoOption,
     {u"a --config mellett más kapcsoló nem adható meg", u"--config takes no other option"}},
    {Msg::CliWatchConfigTakesNoFolder, {u"a --config mellett nem adható meg mappa", u"--config takes no folder"}},
    {Msg::CliWatchNoFolder, {u"nincs megadva figyelt mappa", u"no folder to watch given"}},
    {Msg::CliWatchOutputIsWatched,
     {u"a kimeneti mappa nem lehet figyelt mappa: %1", u"the output folder cannot be a watched folder: %1"}},
    {Msg::CliSettingsUnreadable, {u"a beállítófájl nem olvasható: %1: %2", u"cannot read the settings file %1: %2"}},
    {Msg::CliSettingsTooLarge, {u"a beállítófájl túl nagy: %1", u"the settings file is too large: %1"}},
    {Msg::CliSettingsNotKeyValue, {u"„kulcs = érték” sort vártam", u"expected a line \"key = value\""}},
    {Msg::CliSettingsKeyTwice, {u"a(z) „%1” kétszer szerepel", u"\"%1\" is given twice"}},
    {Msg::CliSettingsPathNotAbsolute,
     {u"a(z) „%1” abszolút útvonal legyen, vagy ~/-rel kezdődjön",
      u"\"%1\" must be an absolute path or begin with ~/"}},
    {Msg::CliSettingsNotYesOrNo,
     {u"a(z) „%1” értéke yes vagy no legyen, nem „%2”", u"\"%1\" takes yes or no, not \"%2\""}},
    {Msg::CliSettingsUnknownKey, {u"ismeretlen kulcs: „%1”", u"unknown key \"%1\""}},
    {Msg::CliSettingsLevelsWithoutFolders,
     {u"a levels és a no-folders kizárja egymást", u"levels and no-folders exclude each other"}},
    {Msg::CliSettingsNoOutput, {u"nincs megadva output (a kimeneti mappa)", u"no output (the output folder) is given"}},
    {Msg::CliSettingsNoFolder, {u"nincs megadva figyelt mappa (folder)", u"no folder to watch is given"}},
    {Msg::CliWatchLimitReached,
     {u"elérte a rendszer figyelt mappáinak korlátját (fs.inotify.max_user_watches)",
      u"the system's limit of watched folders is reached (fs.inotify.max_user_watches)"}},
    {Msg::CliWatchOverflow,
     {u"túl sok változás egyszerre; a mappákat újra átnézem",
      u"too many changes at once; looking through the folders again"}},
    {Msg::CliCannotWatch, {u"a(z) %1 nem figyelhető: %2", u"cannot watch %1: %2"}},
    {Msg::CliCannotWatchFolders, {u"a mappák nem figyelhetők: %1", u"cannot watch folders: %1"}},
    {Msg::CliWatchOutputInside,
     {u"a kimeneti mappa (%1) a(z) %2 mappán belül van; nem figyelem",
      u"the output folder %1 lies inside %2; it is not watched"}},
    {Msg::CliWatchFolderMissing,
     {u"a figyelt mappa nincs meg: %1; amint megjelenik, figyelem",
      u"the folder %1 is not there; it is watched once it appears"}},
    {Msg::CliWatching, {u"%1 mappát figyelek; a könyvek helye: %2", u"watching %1 folders; books go to %2"}},
    {Msg::CliWatchingOneFolder, {u"%1 mappát figyelek; a könyvek helye: %2", u"watching %1 folder; books go to %2"}},
    {Msg::CliWatchBooksWait, {u"%1; a könyvek várnak", u"%1; the books wait"}},
    {Msg::CliWatchFolderGone,
     {u"a figyelt mappa eltűnt: %1; ha visszakerül, újra figyelem",
      u"the watched folder %1 is gone; it is watched again when it is back"}},
    {Msg::CliWatchFolderBack, {u"a(z) %1 mappa újra megvan; figyelem", u"the folder %1 is back and watched again"}},
    {Msg::CliNoticeBooksFiled, {u"%1 könyv elhelyezve: %2", u"%1 books filed into %2"}},
    {Msg::CliNoticeBookFiled, {u"„%1” elhelyezve", u"“%1” filed"}},
    {Msg::CliNoticeMoreBooks, {u"és még %1", u"and %1 more"}},
    {Msg::CliNoticeBookFailed, {u"Nem sikerült elhelyezni: %1", u"%1 could not be filed"}},
    {Msg::CliNoticeOtherBooksFailed,
     {u"további %1 könyvet nem sikerült elhelyezni", u"%1 more books could not be filed"}},
    {Msg::CliNoticeOtherBookFailed,
     {u"további %1 könyvet nem sikerült elhelyezni", u"%1 more book could not be filed"}},
};

// The table covers the keys from kFirstCommandLineMsg through kLastMsg, so these entries are the
// last stretch of enum Msg. A key added anywhere in that range needs its entry here, at the same
// place as in the enum and with a text for every language, or the two assertions below stop the
// build. Keys before kFirst are not looked at by this table.
constexpr Msg kFirst = kFirstCommandLineMsg;
// The range ends at kLastMsg, the last key of enum Msg, so a key appended to the end of the enum
// lands in this table and must get its entry last.
constexpr Msg kLast = kLastMsg;
// Checked at compile time: the number of entries must equal what KeyCount gives for kFirst..kLast.
// A forgotten entry, or one left over after its key was removed from the enum, changes the count
// and fails the build here, before any lookup could return a wrong text.
static_assert(std::size(kTexts) == KeyCount(kFirst, kLast), "varnok-cli's texts hold one entry per key of their range");
// FirstMisplacedEntry yields the index of the first entry whose key is not in enum order from
// kFirst, or that lacks a text in some language. Getting the full size back means no entry was
// found wrong. Together with the count check above, this makes each entry's position in kTexts
// follow the order of its key from kFirst.
static_assert(FirstMisplacedEntry(kTexts, kFirst) == std::size(kTexts),
              "an entry out of the order of enum Msg, or without a text in every language");

}  // namespace

// Every caller gets the whole table, in the order of enum Msg from kFirstCommandLineMsg, as the
// assertions above make sure.
std::span<const TextEntry> CommandLineTexts()
{
    // The array converts to a span over all its entries. kTexts is a constexpr array at namespace
    // scope with static storage, so the span stays valid for the whole run of the program, and its
    // texts can be read from any thread because nothing ever writes to them.
    return kTexts;
}
