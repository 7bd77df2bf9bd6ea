// The kit's 8-bit string. Its storage comes from the kit allocator.
#pragma once

#include <cstdarg>
#include <cstring>
#include <string>
#include <string_view>

#include "kit/core/FbxAlloc.h"

// Wraps Storage and adds tolerance for null C strings: construction, assignment, Compare,
// CompareNoCase and ReverseFind read null as empty, and += ignores it. Contents may include NUL
// characters, since the length is stored separately.
class FbxString {
public:
    using Storage = std::basic_string<char, std::char_traits<char>, FbxAllocator<char>>;
    // As the default count of Mid it means everything up to the end.
    static constexpr size_t npos = static_cast<size_t>(-1);

    FbxString() = default;
    FbxString(const char* pText) : mText(pText ? pText : "") {}
    // Copies exactly pLength characters, embedded NULs included, so pText needs no terminator.
    // With a null pText the length is forced to 0 and nothing is read.
    FbxString(const char* pText, size_t pLength) : mText(pText ? pText : "", pText ? pLength : 0) {}
    FbxString(std::string_view pText) : mText(pText.data(), pText.size()) {}
    FbxString(size_t pCount, char pChar) : mText(pCount, pChar) {}
    explicit FbxString(int pValue) : FbxString(std::to_string(pValue)) {}
    explicit FbxString(double pValue);

    // The pointer belongs to this string and holds only until the string is modified or destroyed.
    const char* Buffer() const { return mText.c_str(); }
    // For filling in place after Resize. Writes must stay within GetLen() characters, and writing
    // a NUL does not shorten the string.
    char* Buffer() { return mText.data(); }
    operator const char*() const { return mText.c_str(); }
    std::string_view View() const { return {mText.data(), mText.size()}; }
    // Copies the characters, because std::string uses a different allocator and cannot take over
    // the storage.
    std::string ToStd() const { return std::string(mText.data(), mText.size()); }

    size_t GetLen() const { return mText.size(); }
    size_t Size() const { return mText.size(); }
    bool IsEmpty() const { return mText.empty(); }
    void Clear() { mText.clear(); }
    // Growing appends pFill up to the new length; shrinking drops the tail.
    void Resize(size_t pLength, char pFill = '\0') { mText.resize(pLength, pFill); }

    char& operator[](size_t pIndex) { return mText[pIndex]; }
    char operator[](size_t pIndex) const { return mText[pIndex]; }

    FbxString& operator=(const char* pText) { mText = pText ? pText : ""; return *this; }
    FbxString& operator+=(const FbxString& pText) { mText += pText.mText; return *this; }
    FbxString& operator+=(const char* pText) { if (pText) mText += pText; return *this; }
    FbxString& operator+=(char pChar) { mText += pChar; return *this; }
    FbxString& Append(const char* pText, size_t pLength) { mText.append(pText, pLength); return *this; }

    // The left operand is taken by value, so the sum is built in a copy and the caller's string
    // stays unchanged.
    friend FbxString operator+(FbxString a, const FbxString& b) { return a += b; }
    friend FbxString operator+(FbxString a, const char* b) { return a += b; }
    friend FbxString operator+(const char* a, const FbxString& b) { return FbxString(a) += b; }

    // Compares the full lengths, so text behind an embedded NUL counts here, while Compare stops
    // at the first NUL.
    friend bool operator==(const FbxString& a, const FbxString& b) { return a.mText == b.mText; }
    // Null equals no string, not even an empty one, whereas Compare(nullptr) returns 0 for an
    // empty string.
    friend bool operator==(const FbxString& a, const char* b) { return b && a.mText == b; }
    friend bool operator<(const FbxString& a, const FbxString& b) { return a.mText < b.mText; }
    int Compare(const char* pText) const { return std::strcmp(Buffer(), pText ? pText : ""); }
    int CompareNoCase(const char* pText) const;

    // Position of the first occurrence at or after pStart, or npos.
    size_t Find(char pChar, size_t pStart = 0) const { return mText.find(pChar, pStart); }
    size_t Find(const char* pText, size_t pStart = 0) const { return mText.find(pText, pStart); }
    size_t ReverseFind(char pChar) const { return mText.rfind(pChar); }
    // An empty or null pText matches at the very end, so the result is then GetLen() and not npos.
    size_t ReverseFind(const char* pText) const { return mText.rfind(pText ? pText : ""); }

    FbxString Mid(size_t pFirst, size_t pCount = npos) const;
    FbxString Left(size_t pCount) const { return Mid(0, pCount); }
    FbxString Right(size_t pCount) const;
    FbxString Upper() const;
    FbxString Lower() const;
    FbxString Trim() const;
    // Replaces every occurrence of pFind; returns whether anything changed.
    bool ReplaceAll(const char* pFind, const char* pReplaceWith);
    bool ReplaceAll(char pFind, char pReplaceWith);

    // printf-style formatting; the result is never cut short.
    static FbxString Format(const char* pFormat, ...);
    // Reads from pArgs, so the caller must not fetch further arguments from it afterwards and
    // still has to call va_end.
    static FbxString FormatV(const char* pFormat, va_list pArgs);

private:
    Storage mText;
};
