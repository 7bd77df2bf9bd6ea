// A failing result code from the platform, raised as an exception so that
// each export handles every failure in one place.
#pragma once

#include <exception>

#include "winrt/WinRt.h"

namespace harlune {

class HResultError : public std::exception {
public:
    explicit HResultError(HRESULT pCode) : mCode(pCode) {}
    HRESULT Code() const { return mCode; }
    const char* what() const noexcept override { return "platform call failed"; }

private:
    HRESULT mCode;
};

inline void Check(HRESULT pResult) {
    if (FAILED(pResult)) throw HResultError(pResult);
}

}  // namespace harlune
