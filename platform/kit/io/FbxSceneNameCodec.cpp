/*
 * Takes the clash and case marks of stored names off again, or puts a clash number on. Names are
 * edited in a std::string copy and written back to the kit string only when a mark was found, so a
 * false answer means the name is untouched. The two removals are independent: the clash step keeps
 * a case mark behind it for DecodeCaseMarks to apply.
 */
#include "kit/io/FbxSceneNameCodec.h"

#include <cctype>
#include <charconv>
#include <string>

namespace FbxNameEscapes {

void AppendClashNumber(FbxString& pName, int64_t pNumber) {
    pName += kClashMark;
    pName += std::to_string(pNumber).c_str();
}

bool StripClashNumber(FbxString& pName) {
    const std::string name = pName.Buffer();
    const size_t clash = name.find(kClashMark);
    if (clash == std::string::npos) return false;
    std::string stripped = name.substr(0, clash);
    // The search starts at the clash mark, so "Arm_ncl1_2_ncl2_lu1" becomes "Arm_ncl2_lu1".
    const size_t caseMark = name.find(kCaseMark, clash);
    if (caseMark != std::string::npos) stripped += name.substr(caseMark);
    pName = stripped.c_str();
    return true;
}

namespace {
// The decimal number at the start of pText; digits past what 64 bits hold
// leave a mask that marks no character.
uint64_t Mask(std::string_view pText) {
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(pText.data(), pText.data() + pText.size(), value);
    (void)end;
    return error == std::errc() ? value : 0;
}
}  // namespace

bool DecodeCaseMarks(FbxString& pName) {
    std::string name = pName.Buffer();
    const size_t mark = name.find(kCaseMark);
    if (mark == std::string::npos) return false;
    const std::string_view part = std::string_view(name).substr(mark + std::char_traits<char>::length(kCaseMark));
    uint64_t lower = 0, upper = 0;
    size_t lu = part.find("lu");
    if (part.starts_with("ul")) {
        // The lower-case number runs up to the upper-case mark.
        lu = part.find("lu", 2);
        lower = Mask(part.substr(2, lu == std::string_view::npos ? std::string_view::npos : lu - 2));
    }
    // Mask stops at the first non-digit: "ul5lu2" gives lower 5 and upper 2.
    if (lu != std::string_view::npos) upper = Mask(part.substr(lu + 2));
    std::string text = name.substr(0, mark);
    // Shifting a 64-bit mask by 64 or more is undefined, so later characters keep their case.
    // "ABC" with "ul5" becomes "aBc".
    for (size_t i = 0; i < text.size() && i < 64; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (lower >> i & 1) text[i] = static_cast<char>(std::tolower(c));
        if (upper >> i & 1) text[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    }
    pName = text.c_str();
    return true;
}

}  // namespace FbxNameEscapes
