/*
 * Implements the string operations that need more than a forward to the underlying storage: case
 * handling, slicing, replacing and formatting. Right and Trim work out a range and let Mid do the
 * cutting, and Format and the double constructor end up in FormatV. Slices, case changes and trims
 * return new strings; the two ReplaceAll overloads edit in place.
 */
#include "kit/core/FbxString.h"

#include <cctype>
#include <cstdio>
#include <vector>

// %g keeps six significant digits, so 0.1234567 becomes "0.123457".
FbxString::FbxString(double pValue) {
    *this = Format("%g", pValue);
}

// Null compares as empty. The terminator takes part in the comparison, so "ab" against "ABC" ends
// with 0 against 'c' and gives -1.
int FbxString::CompareNoCase(const char* pText) const {
    const char* a = Buffer();
    const char* b = pText ? pText : "";
    for (;; ++a, ++b) {
        int ca = std::tolower(static_cast<unsigned char>(*a));
        int cb = std::tolower(static_cast<unsigned char>(*b));
        if (ca != cb) return ca < cb ? -1 : 1;
        if (!ca) return 0;
    }
}

// A start at or past the end gives an empty string; without this test substr would throw. A count
// that runs too far is cut to what remains.
FbxString FbxString::Mid(size_t pFirst, size_t pCount) const {
    if (pFirst >= mText.size()) return {};
    return FbxString(std::string_view(mText).substr(pFirst, pCount));
}

FbxString FbxString::Right(size_t pCount) const {
    if (pCount >= mText.size()) return *this;
    return Mid(mText.size() - pCount);
}

FbxString FbxString::Upper() const {
    FbxString out(*this);
    for (char& c : out.mText) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

FbxString FbxString::Lower() const {
    FbxString out(*this);
    for (char& c : out.mText) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// On text that is all whitespace the first loop reaches the end and the last > first test stops
// the second, leaving an empty range.
FbxString FbxString::Trim() const {
    size_t first = 0, last = mText.size();
    while (first < last && std::isspace(static_cast<unsigned char>(mText[first]))) ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(mText[last - 1]))) --last;
    return Mid(first, last - first);
}

bool FbxString::ReplaceAll(const char* pFind, const char* pReplaceWith) {
    // An empty pattern matches at every position, so it is refused before the search.
    if (!pFind || !*pFind) return false;
    const size_t findLength = std::strlen(pFind);
    const char* with = pReplaceWith ? pReplaceWith : "";
    const size_t withLength = std::strlen(with);
    bool changed = false;
    // The search resumes behind the inserted text, so a replacement containing the pattern is not
    // matched again: "a" to "aa" turns "aba" into "aabaa" and stops.
    for (size_t at = mText.find(pFind); at != Storage::npos; at = mText.find(pFind, at + withLength)) {
        mText.replace(at, findLength, with, withLength);
        changed = true;
    }
    return changed;
}

bool FbxString::ReplaceAll(char pFind, char pReplaceWith) {
    bool changed = false;
    for (char& c : mText) {
        if (c == pFind) {
            c = pReplaceWith;
            changed = true;
        }
    }
    return changed;
}

FbxString FbxString::Format(const char* pFormat, ...) {
    va_list args;
    va_start(args, pFormat);
    FbxString out = FormatV(pFormat, args);
    va_end(args);
    return out;
}

FbxString FbxString::FormatV(const char* pFormat, va_list pArgs) {
    if (!pFormat) return {};
    va_list probe;
    // Measuring uses up an argument list, so it runs on a copy and pArgs stays fresh for the real
    // write.
    va_copy(probe, pArgs);
    const int length = std::vsnprintf(nullptr, 0, pFormat, probe);
    va_end(probe);
    // Covers both an empty result and the negative value that reports a formatting error.
    if (length <= 0) return {};
    FbxString out;
    out.mText.resize(static_cast<size_t>(length));
    // The size includes the terminator, which lands on the one the string already keeps: "12345"
    // has length 5 and is written with size 6.
    std::vsnprintf(out.mText.data(), static_cast<size_t>(length) + 1, pFormat, pArgs);
    return out;
}
