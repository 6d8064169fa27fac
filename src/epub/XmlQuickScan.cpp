#include "epub/XmlQuickScan.h"

#include "base/Utf8Sequence.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// Every rule below either matches what expat does for the same bytes or declines. Declining is
// always safe (expat then decides), so wherever expat's behaviour is subtle this reader is
// narrower than XML: ASCII names only, no CDATA, no processing instructions, no entities beyond the
// predefined five, no characters whose treatment differs between XML editions.

namespace {

enum : std::uint8_t {
    kNameStart = 1 << 0,
    kNameChar = 1 << 1,
    kSpace = 1 << 2,
    kText = 1 << 3,       // character data taken as it stands
    kAttribute = 1 << 4,  // attribute value bytes taken as they stand (quotes checked apart)
    kComment = 1 << 5,    // comment bytes taken as they stand
    kPublicId = 1 << 6,   // allowed in a public identifier
};

constexpr std::array<std::uint8_t, 256> MakeClasses()
{
    std::array<std::uint8_t, 256> table{};
    for (int c = 0x20; c < 0x7F; ++c) table[c] = kText | kAttribute | kComment;
    for (const unsigned char c : {'\t', '\n'}) table[c] |= kText | kComment;
    table['<'] &= static_cast<std::uint8_t>(~(kText | kAttribute));
    table['&'] &= static_cast<std::uint8_t>(~(kText | kAttribute));
    table[']'] &= static_cast<std::uint8_t>(~kText);     // "]]>" may not stand in text
    table['-'] &= static_cast<std::uint8_t>(~kComment);  // "--" may not stand in a comment
    for (int c = 'a'; c <= 'z'; ++c) table[c] |= kNameStart | kNameChar | kPublicId;
    for (int c = 'A'; c <= 'Z'; ++c) table[c] |= kNameStart | kNameChar | kPublicId;
    for (int c = '0'; c <= '9'; ++c) table[c] |= kNameChar | kPublicId;
    for (const unsigned char c : {'_', ':'}) table[c] |= kNameStart | kNameChar;
    for (const unsigned char c : {'.', '-'}) table[c] |= kNameChar;
    for (const unsigned char c : {' ', '\t', '\n', '\r'}) table[c] |= kSpace;
    for (const unsigned char c : std::string_view(" \r\n-'()+,./:=?;!*#@$_%")) table[c] |= kPublicId;
    return table;
}

constexpr std::array<std::uint8_t, 256> kClasses = MakeClasses();

bool Is(char c, std::uint8_t what)
{
    return (kClasses[static_cast<unsigned char>(c)] & what) != 0;
}

void AppendUtf8(std::string& out, std::uint32_t code)
{
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// Characters taken without doubt: XML 1.0's characters less the C1 controls, the noncharacters
// and DEL, which editions and readers treat differently.
bool PlainCharacter(std::uint32_t code)
{
    if (code < 0x20) return code == 0x9 || code == 0xA || code == 0xD;
    if (code >= 0x7F && code <= 0x9F) return false;
    if (code >= 0xD800 && code <= 0xDFFF) return false;
    if (code >= 0xFDD0 && code <= 0xFDEF) return false;
    if ((code & 0xFFFE) == 0xFFFE) return false;
    return code <= 0x10FFFF;
}

// kReport: whether the events go to a sink. Without one the document is only checked, and nothing
// is gathered for them.
template <bool kReport>
class Scanner {
public:
    Scanner(const char* data, std::size_t size, XmlEventSink* sink) : m_p(data), m_end(data + size), m_sink(sink) {}

    bool Run()
    {
        if (At("<?xml") && m_end - m_p > 5 && Is(m_p[5], kSpace) && !Declaration()) return false;
        bool doctype = false;
        for (;;) {
            SkipSpace();
            if (At("<!--")) {
                if (!Comment(false)) return false;
            } else if (At("<!DOCTYPE")) {
                if (doctype || !DocumentType()) return false;
                doctype = true;
            } else if (m_end - m_p > 1 && m_p[0] == '<' && Is(m_p[1], kNameStart)) {
                return Content();
            } else {
                return false;
            }
        }
    }

private:
    bool At(std::string_view text) const
    {
        return static_cast<std::size_t>(m_end - m_p) >= text.size() && std::memcmp(m_p, text.data(), text.size()) == 0;
    }

    bool AtChar(char c) const { return m_p < m_end && *m_p == c; }

    bool SkipSpace()
    {
        const char* start = m_p;
        while (m_p < m_end && Is(*m_p, kSpace)) ++m_p;
        return m_p != start;
    }

    bool Name(std::string_view& name)
    {
        if (m_p >= m_end || !Is(*m_p, kNameStart)) return false;
        const char* start = m_p++;
        while (m_p < m_end && Is(*m_p, kNameChar)) ++m_p;
        // A name that runs on into a byte beyond ASCII is expat's to judge.
        if (m_p < m_end && static_cast<unsigned char>(*m_p) >= 0x80) return false;
        name = std::string_view(start, static_cast<std::size_t>(m_p - start));
        return true;
    }

    // One UTF-8 encoded character beyond ASCII, stepped over when it is well-formed and plain.
    bool SkipMultiByte()
    {
        // A lead byte below 0x80 is ASCII, which the callers take themselves.
        const auto* s = reinterpret_cast<const unsigned char*>(m_p);
        if (s[0] < 0x80) return false;
        const Utf8Sequence sequence = DecodeUtf8(s, static_cast<std::size_t>(m_end - m_p));
        if (sequence.length == 0 || !PlainCharacter(sequence.point)) return false;
        m_p += sequence.length;
        return true;
    }

    // "&...;" at m_p: one of the predefined entities or a character reference, appended decoded.
    bool Reference(std::string& out)
    {
        ++m_p;
        if (AtChar('#')) {
            ++m_p;
            std::uint32_t base = 10;
            if (AtChar('x')) {
                base = 16;
                ++m_p;
            }
            std::uint32_t code = 0;
            int digits = 0;
            for (; m_p < m_end && *m_p != ';'; ++m_p) {
                const char c = *m_p;
                std::uint32_t digit;
                if (c >= '0' && c <= '9') {
                    digit = static_cast<std::uint32_t>(c - '0');
                } else if (base == 16 && c >= 'a' && c <= 'f') {
                    digit = static_cast<std::uint32_t>(c - 'a' + 10);
                } else if (base == 16 && c >= 'A' && c <= 'F') {
                    digit = static_cast<std::uint32_t>(c - 'A' + 10);
                } else {
                    return false;
                }
                if (++digits > 7) return false;
                code = code * base + digit;
            }
            if (digits == 0 || !AtChar(';') || !PlainCharacter(code)) return false;
            ++m_p;
            AppendUtf8(out, code);
            return true;
        }
        static constexpr std::pair<std::string_view, char> kEntities[] = {
            {"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}};
        for (const auto& [name, replacement] : kEntities) {
            if (At(name)) {
                m_p += name.size();
                out.push_back(replacement);
                return true;
            }
        }
        return false;
    }

    // <?xml version="1.0" encoding="UTF-8" standalone="yes"?>, each part in this order, the last two
    // optional. The bytes are read as UTF-8 whatever is declared; other declarations are left to expat.
    bool Declaration()
    {
        m_p += 5;
        std::string_view value;
        if (!SkipSpace() || !PseudoAttribute("version", value) || value != "1.0") return false;
        bool space = SkipSpace();
        if (space && At("encoding")) {
            if (!PseudoAttribute("encoding", value) || value.size() != 5) return false;
            for (std::size_t i = 0; i < 5; ++i)
                if ((value[i] | (value[i] >= 'A' && value[i] <= 'Z' ? 0x20 : 0)) != "utf-8"[i]) return false;
            space = SkipSpace();
        }
        if (space && At("standalone")) {
            if (!PseudoAttribute("standalone", value) || (value != "yes" && value != "no")) return false;
            SkipSpace();
        }
        if (!At("?>")) return false;
        m_p += 2;
        return true;
    }

    bool PseudoAttribute(std::string_view name, std::string_view& value)
    {
        if (!At(name)) return false;
        m_p += name.size();
        SkipSpace();
        if (!AtChar('=')) return false;
        ++m_p;
        SkipSpace();
        if (!AtChar('"') && !AtChar('\'')) return false;
        const char quote = *m_p++;
        const char* start = m_p;
        while (m_p < m_end && (Is(*m_p, kNameChar) && *m_p != ':')) ++m_p;
        if (!AtChar(quote)) return false;
        value = std::string_view(start, static_cast<std::size_t>(m_p - start));
        ++m_p;
        return true;
    }

    // <!DOCTYPE name>, or with SYSTEM "uri" or PUBLIC "id" "uri"; an internal subset is expat's.
    bool DocumentType()
    {
        m_p += 9;
        std::string_view name;
        if (!SkipSpace() || !Name(name)) return false;
        if (SkipSpace()) {
            if (At("SYSTEM")) {
                m_p += 6;
                if (!SkipSpace() || !Literal(false)) return false;
                SkipSpace();
            } else if (At("PUBLIC")) {
                m_p += 6;
                if (!SkipSpace() || !Literal(true) || !SkipSpace() || !Literal(false)) return false;
                SkipSpace();
            }
        }
        if (!AtChar('>')) return false;
        ++m_p;
        return true;
    }

    bool Literal(bool publicId)
    {
        if (!AtChar('"') && !AtChar('\'')) return false;
        const char quote = *m_p++;
        for (; m_p < m_end && *m_p != quote; ++m_p) {
            const unsigned char c = static_cast<unsigned char>(*m_p);
            if (publicId ? !Is(*m_p, kPublicId) : (c < 0x20 || c >= 0x7F)) return false;
        }
        if (!AtChar(quote)) return false;
        ++m_p;
        return true;
    }

    // From the root's start tag to its end tag.
    bool Content()
    {
        for (;;) {
            if (m_end - m_p < 2) return false;  // the root is never closed
            if (m_p[0] != '<') {
                if (!Text()) return false;
            } else if (m_p[1] == '/') {
                if (!EndTag()) return false;
                if (m_open.empty()) return true;
            } else if (m_p[1] == '!') {
                if (!At("<!--") || !Comment(true)) return false;
            } else {
                if (!StartTag()) return false;
                if (m_open.empty()) return true;  // an empty root element
            }
        }
    }

    bool StartTag()
    {
        ++m_p;
        std::string_view name;
        if (!Name(name)) return false;
        if constexpr (kReport) {
            m_tag.assign(name);
            m_tag.push_back('\0');
            m_offsets.clear();
        }
        m_attributeNames.clear();
        bool empty = false;
        for (;;) {
            const bool space = SkipSpace();
            if (AtChar('>')) {
                ++m_p;
                break;
            }
            if (At("/>")) {
                m_p += 2;
                empty = true;
                break;
            }
            std::string_view attribute;
            if (!space || !Name(attribute)) return false;
            // Expat refuses a repeated attribute; many attributes are left to its hash table.
            constexpr std::size_t kMostAttributes = 64;
            if (m_attributeNames.size() >= kMostAttributes) return false;
            for (const std::string_view seen : m_attributeNames)
                if (seen == attribute) return false;
            m_attributeNames.push_back(attribute);
            SkipSpace();
            if (!AtChar('=')) return false;
            ++m_p;
            SkipSpace();
            if constexpr (kReport) {
                m_offsets.push_back(m_tag.size());
                m_tag.append(attribute);
                m_tag.push_back('\0');
                m_offsets.push_back(m_tag.size());
            }
            if (!AttributeValue()) return false;
        }
        if constexpr (kReport) {
            m_pointers.clear();
            for (const std::size_t offset : m_offsets) m_pointers.push_back(m_tag.data() + offset);
            m_pointers.push_back(nullptr);
            m_sink->StartElement(m_tag.data(), m_pointers.data());
            if (empty) m_sink->EndElement();
        }
        if (!empty) m_open.push_back(name);
        return true;
    }

    // The quoted value at m_p, normalised as a value of no declared type: each white-space
    // character, and each CR LF pair, becomes one space; references are replaced. Added to the
    // tag when there is a sink, otherwise only checked.
    bool AttributeValue()
    {
        if (!AtChar('"') && !AtChar('\'')) return false;
        const char quote = *m_p++;
        for (;;) {
            const char* start = m_p;
            while (m_p < m_end && Is(*m_p, kAttribute) && *m_p != quote) ++m_p;
            if constexpr (kReport) m_tag.append(start, static_cast<std::size_t>(m_p - start));
            if (m_p >= m_end) return false;
            const char c = *m_p;
            if (c == quote) {
                ++m_p;
                if constexpr (kReport) m_tag.push_back('\0');
                return true;
            }
            if (c == '\t' || c == '\n') {
                if constexpr (kReport) m_tag.push_back(' ');
                ++m_p;
            } else if (c == '\r') {
                if constexpr (kReport) m_tag.push_back(' ');
                ++m_p;
                if (AtChar('\n')) ++m_p;
            } else if (c == '&') {
                if constexpr (!kReport) m_scratch.clear();
                if (!Reference(kReport ? m_tag : m_scratch)) return false;
            } else {
                const char* character = m_p;
                if (!SkipMultiByte()) return false;  // '<', a control character, a doubtful character
                if constexpr (kReport) m_tag.append(character, static_cast<std::size_t>(m_p - character));
            }
        }
    }

    bool EndTag()
    {
        m_p += 2;
        std::string_view name;
        if (!Name(name)) return false;
        SkipSpace();
        if (!AtChar('>') || m_open.empty() || m_open.back() != name) return false;
        ++m_p;
        m_open.pop_back();
        if constexpr (kReport) m_sink->EndElement();
        return true;
    }

    // Character data up to the next '<'. Line ends become "\n", as expat delivers them.
    bool Text()
    {
        for (;;) {
            const char* start = m_p;
            while (m_p < m_end) {
                if (Is(*m_p, kText)) {
                    ++m_p;
                } else if (static_cast<unsigned char>(*m_p) >= 0x80) {
                    if (!SkipMultiByte()) return false;
                } else if (*m_p == ']' && !At("]]>")) {
                    ++m_p;
                } else {
                    break;
                }
            }
            if (kReport && m_p != start) m_sink->Text(start, static_cast<std::size_t>(m_p - start));
            if (m_p >= m_end) return false;
            const char c = *m_p;
            if (c == '<') return true;
            if (c == '&') {
                m_scratch.clear();
                if (!Reference(m_scratch)) return false;
                if constexpr (kReport) m_sink->Text(m_scratch.data(), m_scratch.size());
            } else if (c == '\r') {
                if constexpr (kReport) m_sink->Text("\n", 1);
                ++m_p;
                if (AtChar('\n')) ++m_p;
            } else {
                return false;  // "]]>", a control character
            }
        }
    }

    // <!-- ... --> at m_p; reported inside the root, checked and passed over before it.
    bool Comment(bool report)
    {
        m_p += 4;
        m_scratch.clear();
        for (;;) {
            const char* start = m_p;
            while (m_p < m_end) {
                if (Is(*m_p, kComment)) {
                    ++m_p;
                } else if (static_cast<unsigned char>(*m_p) >= 0x80) {
                    if (!SkipMultiByte()) return false;
                } else if (*m_p == '-' && m_end - m_p > 1 && m_p[1] != '-') {
                    ++m_p;
                } else {
                    break;
                }
            }
            m_scratch.append(start, static_cast<std::size_t>(m_p - start));
            if (At("-->")) {
                m_p += 3;
                if (kReport && report) m_sink->Comment(m_scratch.data(), m_scratch.size());
                return true;
            }
            if (!AtChar('\r')) return false;  // "--" inside, a control character, the end of the input
            m_scratch.push_back('\n');
            ++m_p;
            if (AtChar('\n')) ++m_p;
        }
    }

    const char* m_p;
    const char* const m_end;
    XmlEventSink* const m_sink;
    std::vector<std::string_view> m_open;  // names of the open elements, in the input
    std::string m_tag;  // the current start tag: name, then attribute names and values, each ending in NUL
    std::vector<std::size_t> m_offsets;
    std::vector<const char*> m_pointers;
    std::vector<std::string_view> m_attributeNames;
    std::string m_scratch;
};

}  // namespace

bool QuickScanXml(const char* data, std::size_t size, XmlEventSink& sink)
{
    return Scanner<true>(data, size, &sink).Run();
}

bool QuickCheckXml(const char* data, std::size_t size)
{
    return Scanner<false>(data, size, nullptr).Run();
}
