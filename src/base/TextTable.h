#pragma once
// The layout of the tables of texts (base/WindowTexts.cpp, base/CommandLineTexts.cpp), which
// Message reads, and the check that keeps each whole at compile time. An entry names its key and
// gives one text per language, so that a language is added as a text in every entry: an entry
// still without it fails the check of its table.

#include "base/Messages.h"

#include <array>
#include <cstddef>
#include <iterator>  // std::size, which the tables' checks use
#include <span>

struct TextEntry {
    Msg msg;
    std::array<const char16_t*, kLanguageCount> texts;  // indexed by Language
};

// The number of keys from first to last, both included.
constexpr std::size_t KeyCount(Msg first, Msg last)
{
    return static_cast<std::size_t>(last) - static_cast<std::size_t>(first) + 1;
}

// The index of the first entry of table that is not the key after the one before it (first for
// the first entry) or lacks a text in some language; table.size() when there is none. A table
// that passes, and holds KeyCount(first, last) entries, has every key of its range exactly once,
// in the order of enum Msg, so that Message finds a key's entry by its place.
constexpr std::size_t FirstMisplacedEntry(std::span<const TextEntry> table, Msg first)
{
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (static_cast<std::size_t>(table[i].msg) != static_cast<std::size_t>(first) + i) return i;
        for (const char16_t* text : table[i].texts)
            if (text == nullptr) return i;
    }
    return table.size();
}

// The window's and the core's texts: Msg::StartupErrorCaption up to kFirstCommandLineMsg.
std::span<const TextEntry> WindowTexts();
// varnok-cli's texts: kFirstCommandLineMsg up to kLastMsg.
std::span<const TextEntry> CommandLineTexts();
