// Owns one reference to a COM or Windows Runtime interface.
#pragma once

#include <utility>

#include "updater/Failure.h"
#include "winrt/WinRt.h"

namespace harlune {

template <class Interface>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ComPtr(ComPtr&& pOther) noexcept : mPointer(std::exchange(pOther.mPointer, nullptr)) {}
    ComPtr& operator=(ComPtr&& pOther) noexcept {
        if (this != &pOther) {
            Reset();
            mPointer = std::exchange(pOther.mPointer, nullptr);
        }
        return *this;
    }
    ~ComPtr() { Reset(); }

    Interface* Get() const { return mPointer; }
    Interface* operator->() const { return mPointer; }
    explicit operator bool() const { return mPointer != nullptr; }

    // For out-parameters: drops what we hold and lends the slot.
    Interface** Put() {
        Reset();
        return &mPointer;
    }
    void** PutVoid() { return reinterpret_cast<void**>(Put()); }

    Interface* Detach() { return std::exchange(mPointer, nullptr); }
    void Reset() {
        if (Interface* held = std::exchange(mPointer, nullptr)) held->Release();
    }

    // Another interface of the same object; a missing object or interface
    // is a failure.
    template <class Other>
    ComPtr<Other> As() const {
        ComPtr<Other> other;
        Check(mPointer ? mPointer->QueryInterface(rt::IidOf<Other>(), other.PutVoid()) : E_POINTER);
        return other;
    }

    // The same, where lacking the interface is an answer rather than a failure.
    template <class Other>
    ComPtr<Other> TryAs() const {
        ComPtr<Other> other;
        if (mPointer && FAILED(mPointer->QueryInterface(rt::IidOf<Other>(), other.PutVoid()))) other.Reset();
        return other;
    }

private:
    Interface* mPointer = nullptr;
};

// Demands an object the platform handed out where one must be.
template <class Interface>
ComPtr<Interface>& Required(ComPtr<Interface>& pObject) {
    if (!pObject) throw HResultError(E_POINTER);
    return pObject;
}

}  // namespace harlune
