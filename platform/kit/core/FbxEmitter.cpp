/*
 * Keeps subscriptions in a singly linked list of nodes from the kit allocator; the emitter owns
 * the nodes but not the user data they carry.
 */
#include "kit/core/FbxEmitter.h"

void FbxEmitter::AddListener(int pEventId, HandlerProc pProc, void* pUserData) {
    if (!pProc) return;
    auto* handler = static_cast<Handler*>(FbxMalloc(sizeof(Handler)));
    *handler = Handler{pEventId, pProc, pUserData, nullptr};
    // Stops at the null link, which is mHandlers itself when the list is empty.
    Handler** tail = &mHandlers;
    while (*tail) tail = &(*tail)->mNext;
    *tail = handler;
}

void FbxEmitter::RemoveListener(int pEventId, HandlerProc pProc, void* pUserData) {
    for (Handler** at = &mHandlers; *at; at = &(*at)->mNext) {
        Handler* h = *at;
        // All three values must match, and one call drops one entry, so a handler added twice
        // needs two removals.
        if (h->mEventId == pEventId && h->mProc == pProc && h->mUserData == pUserData) {
            *at = h->mNext;
            FbxFree(h);
            return;
        }
    }
}

void FbxEmitter::RemoveAllListeners() {
    while (Handler* h = mHandlers) {
        mHandlers = h->mNext;
        FbxFree(h);
    }
}

void FbxEmitter::Emit(int pEventId, const void* pPayload) const {
    for (const Handler* h = mHandlers; h; h = h->mNext)
        if (h->mEventId == pEventId) h->mProc(h->mUserData, pEventId, pPayload);
}
