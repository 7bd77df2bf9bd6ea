/*
 * Pairs a status code with a text, taken either from a fixed table or from a printf-style format.
 * The variadic constructor and setter only unpack their arguments and leave the work to SetCodeV;
 * the plain setter looks its text up through DefaultText and falls back to Clear when there is
 * none.
 */
#include "kit/core/FbxStatus.h"

namespace {
// Indexed by the numeric value of EStatusCode, so the order must follow the enum: code 4 picks
// "Index out of range".
const char* const kDefaultTexts[] = {
    "",                          // eSuccess
    "Unknown error",             // eFailure
    "Insufficient memory",       // eInsufficientMemory
    "Invalid parameter",         // eInvalidParameter
    "Index out of range",        // eIndexOutOfRange
    "Invalid password",          // ePasswordError
    "Unsupported file version",  // eInvalidFileVersion
    "Invalid file",              // eInvalidFile
    "Malformed scene",           // eSceneCheckFail
};
constexpr int kCodeCount = static_cast<int>(sizeof kDefaultTexts / sizeof kDefaultTexts[0]);
}  // namespace

// Null marks a code outside the table, such as -1 or 9; SetCode(int) relies on it.
const char* FbxStatus::DefaultText(int pCode) {
    return pCode >= 0 && pCode < kCodeCount ? kDefaultTexts[pCode] : nullptr;
}

FbxStatus::FbxStatus(EStatusCode pCode, const char* pFormat, ...) {
    va_list args;
    va_start(args, pFormat);
    SetCodeV(pCode, pFormat, args);
    va_end(args);
}

void FbxStatus::SetCode(int pCode) {
    const char* text = DefaultText(pCode);
    if (!text) {
        Clear();
        return;
    }
    mCode = static_cast<EStatusCode>(pCode);
    mText = text;
}

void FbxStatus::SetCode(int pCode, const char* pFormat, ...) {
    va_list args;
    va_start(args, pFormat);
    SetCodeV(pCode, pFormat, args);
    va_end(args);
}

// A null format still sets the code but leaves the text empty, because FormatV returns an empty
// string for it.
void FbxStatus::SetCodeV(int pCode, const char* pFormat, va_list pArgs) {
    mCode = static_cast<EStatusCode>(pCode);
    mText = FbxString::FormatV(pFormat, pArgs);
}
