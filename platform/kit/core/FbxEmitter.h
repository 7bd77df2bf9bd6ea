// Event emitter at the root of every kit object: listeners subscribe to an
// event id and are called in subscription order when the object emits it.
#pragma once

#include "kit/core/FbxAlloc.h"

class FbxEmitter {
public:
    using HandlerProc = void (*)(void* pUserData, int pEventId, const void* pPayload);

    FbxEmitter() = default;
    FbxEmitter(const FbxEmitter&) = delete;
    FbxEmitter& operator=(const FbxEmitter&) = delete;
    ~FbxEmitter() { RemoveAllListeners(); }

    void AddListener(int pEventId, HandlerProc pProc, void* pUserData);
    void RemoveListener(int pEventId, HandlerProc pProc, void* pUserData);
    void RemoveAllListeners();
    void Emit(int pEventId, const void* pPayload) const;

private:
    struct Handler {
        int mEventId;
        HandlerProc mProc;
        void* mUserData;
        Handler* mNext;
    };
    Handler* mHandlers = nullptr;
};
