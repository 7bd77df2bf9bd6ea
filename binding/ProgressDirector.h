// The host's progress callback object: the host creates it, connects one of
// its functions to it and installs it into an importer or exporter; every
// progress report of the kit then reaches that function, and the function's
// answer decides whether the operation goes on.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

class FbxSharpProgressCallback {
public:
    virtual ~FbxSharpProgressCallback() = default;
    // True to go on.
    virtual bool Progress(float pPercentage, const char* pStatus) = 0;
};

namespace Swig {

// Marks the classes whose virtual operations the host implements.
class Director {};

class DirectorException : public std::exception {
public:
    explicit DirectorException(std::string pMessage) : mMessage(std::move(pMessage)) {}
    const char* what() const noexcept override { return mMessage.c_str(); }

private:
    std::string mMessage;
};

// A host operation was called before the host supplied it.
class DirectorPureVirtualException : public DirectorException {
public:
    explicit DirectorPureVirtualException(const char* pMethod)
        : DirectorException(std::string("Attempt to invoke pure virtual method ") + pMethod) {}
};

}  // namespace Swig

class SwigDirector_FbxSharpProgressCallback : public FbxSharpProgressCallback, public Swig::Director {
public:
    // The host's function: (percentage, host string of the status) -> nonzero to go on.
    using HostProgressCallback = int32_t (*)(float pPercentage, void* pStatus);

    // Without a host function this throws DirectorPureVirtualException,
    // which nothing in the library catches: it leaves the export that ran
    // the import or export.
    bool Progress(float pPercentage, const char* pStatus) override;

    HostProgressCallback mHostProgressCallback = nullptr;
};

namespace vx {
// The progress function the kit's importers and exporters call, with the
// callback object as its user value.
bool InvokeSharpProgress(void* pCallbackObject, float pPercentage, const char* pStatus);
}  // namespace vx
