// The lookup of the program's own texts: a key's entry in its table, and the text of the language
// asked; the tables themselves are in WindowTexts.cpp and CommandLineTexts.cpp.

#include "base/Messages.h"

#include "base/TextTable.h"

#include <QLocale>

#include <array>
#include <cstring>
#include <iterator>

namespace {

// A key's entry: each table holds its range of keys in the order of enum Msg (TextTable.h).
const TextEntry& EntryOf(Msg msg)
{
    const auto index = static_cast<std::size_t>(msg);
    const auto firstCommandLine = static_cast<std::size_t>(kFirstCommandLineMsg);
    return index < firstCommandLine ? WindowTexts()[index] : CommandLineTexts()[index - firstCommandLine];
}

// How each language writes numbers, in the order of enum Language.
struct NumberStyle {
    QLocale::Language language;
    QLocale::Territory territory;
};
constexpr NumberStyle kNumberStyles[] = {
    {QLocale::Hungarian, QLocale::Hungary},
    {QLocale::English, QLocale::UnitedKingdom},
};
static_assert(std::size(kNumberStyles) == kLanguageCount, "every language writes numbers in a way of its own");

}  // namespace

QString Message(Msg msg, Language language)
{
    return QString::fromUtf16(EntryOf(msg).texts[static_cast<std::size_t>(language)]);
}

QString Message(Msg msg, bool english)
{
    return Message(msg, LanguageOf(english));
}

QString Message(Msg msg, bool english, const QString& argument)
{
    return Message(msg, english).replace(QStringLiteral("%s"), argument);
}

QString GroupedNumber(qsizetype n, Language language)
{
    // Made once: a pass groups several numbers for every book.
    static const std::array<QLocale, kLanguageCount> locales = [] {
        std::array<QLocale, kLanguageCount> made;
        for (std::size_t i = 0; i < kLanguageCount; ++i)
            made[i] = QLocale(kNumberStyles[i].language, kNumberStyles[i].territory);
        return made;
    }();
    return locales[static_cast<std::size_t>(language)].toString(static_cast<qlonglong>(n));
}

QString GroupedNumber(qsizetype n, bool english)
{
    return GroupedNumber(n, LanguageOf(english));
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
