// Texts at the boundary: caller texts become Windows Runtime strings, and
// what we hand back are OLE Automation strings the caller frees.
#pragma once

#include <string>
#include <string_view>

#include "updater/Failure.h"
#include "winrt/WinRt.h"

namespace harlune {

using WideText = std::basic_string<WCHAR>;

// Our fixed texts are ASCII; widening them keeps one spelling for both
// platforms, whose UTF-16 character types differ.
inline WideText Widen(std::string_view pAscii) { return WideText(pAscii.begin(), pAscii.end()); }

// Owns one Windows Runtime string; the empty string is the null HSTRING.
class RtString {
public:
    RtString() = default;
    explicit RtString(const WCHAR* pText) {
        UINT32 length = 0;
        if (pText)
            while (pText[length]) ++length;
        Check(WindowsCreateString(pText, length, &mString));
    }
    explicit RtString(const WideText& pText) {
        Check(WindowsCreateString(pText.data(), static_cast<UINT32>(pText.size()), &mString));
    }
    RtString(const RtString&) = delete;
    RtString& operator=(const RtString&) = delete;
    ~RtString() { WindowsDeleteString(mString); }

    HSTRING Get() const { return mString; }
    HSTRING* Put() {
        WindowsDeleteString(mString);
        mString = nullptr;
        return &mString;
    }

private:
    HSTRING mString = nullptr;
};

inline BSTR ToBstr(HSTRING pString) {
    UINT32 length = 0;
    const WCHAR* text = WindowsGetStringRawBuffer(pString, &length);
    return SysAllocStringLen(text, length);
}

inline BSTR ToBstr(std::string_view pAscii) { return SysAllocString(Widen(pAscii).c_str()); }

}  // namespace harlune
