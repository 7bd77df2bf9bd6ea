// Blocking waits on the platform's asynchronous operations: a manual-reset
// event set by a completion handler that the platform may call from any of
// its threads.
#pragma once

#include <atomic>
#include <type_traits>
#include <utility>

#include "updater/ComPtr.h"
#include "winrt/WinRt.h"

namespace harlune {

// Stores the operation's final status and sets the event; the event closes
// with the handler's last reference. Agile and free-threaded, so the platform
// calls it directly on whichever thread ends the operation.
template <class Operation>
class CompletionHandler final : public rt::AsyncShape<Operation>::Handler, public IAgileObject {
    using Handler = typename rt::AsyncShape<Operation>::Handler;

public:
    explicit CompletionHandler(HANDLE pEvent) : mEvent(pEvent) {}
    CompletionHandler(const CompletionHandler&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID pIid, void** pOut) override {
        if (!pOut) return E_POINTER;
        *pOut = nullptr;
        if (pIid == rt::IidOf<IUnknown>() || pIid == rt::IidOf<Handler>()) {
            *pOut = static_cast<Handler*>(this);
        } else if (pIid == rt::IidOf<IAgileObject>()) {
            *pOut = static_cast<IAgileObject*>(this);
        } else if (pIid == rt::IidOf<IMarshal>()) {
            IUnknown* marshaler = Marshaler();
            return marshaler ? marshaler->QueryInterface(pIid, pOut) : E_NOINTERFACE;
        } else {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++mRefs; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --mRefs;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE Invoke(Operation*, AsyncStatus pStatus) override {
        mStatus.store(pStatus, std::memory_order_release);
        SetEvent(mEvent);
        return S_OK;
    }

    AsyncStatus Status() const { return mStatus.load(std::memory_order_acquire); }
    HANDLE Event() const { return mEvent; }

private:
    ~CompletionHandler() {
        if (IUnknown* marshaler = mMarshaler.load()) marshaler->Release();
        CloseHandle(mEvent);
    }

    // The free-threaded marshaler, aggregated on first demand.
    IUnknown* Marshaler() {
        IUnknown* current = mMarshaler.load(std::memory_order_acquire);
        if (current) return current;
        IUnknown* made = nullptr;
        if (FAILED(CoCreateFreeThreadedMarshaler(static_cast<Handler*>(this), &made)) || !made) return nullptr;
        if (mMarshaler.compare_exchange_strong(current, made, std::memory_order_acq_rel)) return made;
        made->Release();
        return current;
    }

    std::atomic<ULONG> mRefs{1};
    HANDLE mEvent;
    std::atomic<AsyncStatus> mStatus{Started};
    std::atomic<IUnknown*> mMarshaler{nullptr};
};

// Owns a kernel handle.
class KernelHandle {
public:
    explicit KernelHandle(HANDLE pHandle) : mHandle(pHandle) {}
    KernelHandle(const KernelHandle&) = delete;
    ~KernelHandle() {
        if (mHandle) CloseHandle(mHandle);
    }
    HANDLE Get() const { return mHandle; }
    HANDLE Release() { return std::exchange(mHandle, nullptr); }

private:
    HANDLE mHandle;
};

// Waits, without a time-out, until the operation has ended; returns its final status.
template <class Operation>
AsyncStatus WaitUntilEnded(Operation* pOperation) {
    KernelHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event.Get()) throw HResultError(HRESULT_FROM_WIN32(GetLastError()));
    ComPtr<CompletionHandler<Operation>> handler;
    *handler.Put() = new CompletionHandler<Operation>(event.Get());
    event.Release();  // the handler closes it now
    Check(pOperation->put_Completed(handler.Get()));
    if (WaitForSingleObject(handler->Event(), INFINITE) != WAIT_OBJECT_0)
        throw HResultError(HRESULT_FROM_WIN32(GetLastError()));
    return handler->Status();
}

// The result of an operation, once it has ended: a cancelled operation and a
// failure the platform reports for it are raised as errors.
template <class Operation>
auto Await(Operation* pOperation) {
    using Result = std::remove_pointer_t<typename rt::AsyncShape<Operation>::Result>;
    ComPtr<IAsyncInfo> info;
    Check(pOperation->QueryInterface(rt::IidOf<IAsyncInfo>(), info.PutVoid()));
    AsyncStatus status = Started;
    Check(info->get_Status(&status));
    if (status == Started) status = WaitUntilEnded(pOperation);
    if (status == Canceled) throw HResultError(HRESULT_FROM_WIN32(ERROR_CANCELLED));
    ComPtr<Result> result;
    Check(pOperation->GetResults(result.Put()));
    return std::move(Required(result));
}

}  // namespace harlune
