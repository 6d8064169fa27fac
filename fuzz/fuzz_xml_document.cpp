// Reads arbitrary bytes as an XML document twice: by the quick reader where it can, and by expat
// alone. Both must give the same nodes, or raise the same error, for loading and for checking.

#include "FuzzCheck.h"
#include "epub/XmlDocument.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

// The error a call raises, or "" when it raises none.
template <typename Call>
std::string ErrorOf(Call call)
{
    try {
        call();
    } catch (const XmlParseError& error) {
        return error.what();
    }
    return {};
}

// Whether two trees are equal node for node; walked without recursion, as documents nest deeply.
bool SameTree(const XmlNode& first, const XmlNode& second)
{
    std::vector<std::pair<const XmlNode*, const XmlNode*>> pending{{&first, &second}};
    while (!pending.empty()) {
        const auto [a, b] = pending.back();
        pending.pop_back();
        if (a->NodeKind() != b->NodeKind() || a->Name() != b->Name() || a->Value() != b->Value()) return false;
        if (a->Attributes().size() != b->Attributes().size() || a->Children().size() != b->Children().size())
            return false;
        for (std::size_t i = 0; i < a->Attributes().size(); ++i)
            if (a->Attributes()[i].Name != b->Attributes()[i].Name ||
                a->Attributes()[i].Value != b->Attributes()[i].Value)
                return false;
        for (std::size_t i = 0; i < a->Children().size(); ++i) pending.emplace_back(a->Children()[i], b->Children()[i]);
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static XmlDocument quick(XmlDocument::Parsing::QuickWherePossible);
    static XmlDocument expat(XmlDocument::Parsing::ExpatOnly);
    const char* bytes = reinterpret_cast<const char*>(data);

    const std::string quickChecked = ErrorOf([&] { quick.Check(bytes, size); });
    const std::string expatChecked = ErrorOf([&] { expat.Check(bytes, size); });
    FUZZ_CHECK(quickChecked == expatChecked);

    const std::string quickLoaded = ErrorOf([&] { quick.Load(bytes, size); });
    const std::string expatLoaded = ErrorOf([&] { expat.Load(bytes, size); });
    FUZZ_CHECK(quickLoaded == expatLoaded);
    FUZZ_CHECK(quickLoaded == quickChecked);
    FUZZ_CHECK(SameTree(quick.Root(), expat.Root()));
    return 0;
}
