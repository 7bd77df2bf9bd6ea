// Result code and text of a kit operation.
#pragma once

#include "kit/core/FbxString.h"

class FbxStatus {
public:
    enum EStatusCode : int {
        eSuccess = 0,
        eFailure = 1,
        eInsufficientMemory = 2,
        eInvalidParameter = 3,
        eIndexOutOfRange = 4,
        ePasswordError = 5,
        eInvalidFileVersion = 6,
        eInvalidFile = 7,
        eSceneCheckFail = 8,
    };

    FbxStatus() = default;
    explicit FbxStatus(EStatusCode pCode) { SetCode(pCode); }
    FbxStatus(EStatusCode pCode, const char* pFormat, ...);

    // Sets the code with its default text; an unknown code leaves the
    // status at success with an empty text.
    void SetCode(int pCode);
    void SetCode(int pCode, const char* pFormat, ...);
    void SetCodeV(int pCode, const char* pFormat, va_list pArgs);
    void Clear() {
        mCode = eSuccess;
        mText.Clear();
    }

    EStatusCode GetCode() const { return mCode; }
    bool Error() const { return mCode != eSuccess; }
    const char* GetErrorString() const { return mText.Buffer(); }
    operator bool() const { return !Error(); }

    bool operator==(const FbxStatus& pOther) const { return mCode == pOther.mCode; }
    bool operator!=(const FbxStatus& pOther) const { return mCode != pOther.mCode; }

    static const char* DefaultText(int pCode);

private:
    EStatusCode mCode = eSuccess;
    FbxString mText;
};
