// A kit object the reader owns and destroys, unless its manager destroys it
// first (a manager going away destroys its objects before the importer that
// holds the reader): then the pointer just becomes null.
#pragma once

#include "kit/core/FbxObject.h"

template <class T>
class FbxOwnedObject {
public:
    FbxOwnedObject() = default;
    FbxOwnedObject(const FbxOwnedObject&) = delete;
    FbxOwnedObject& operator=(const FbxOwnedObject&) = delete;
    ~FbxOwnedObject() { Reset(nullptr); }

    T* Get() const { return mObject; }
    T* operator->() const { return mObject; }
    T& operator*() const { return *mObject; }
    explicit operator bool() const { return mObject != nullptr; }

    // Takes the object over; the one held before is destroyed.
    void Reset(T* pObject) {
        if (pObject == mObject) return;
        T* previous = Release();
        mObject = pObject;
        if (mObject) mObject->AddListener(FbxObject::eDestroyingEvent, &FbxOwnedObject::OnDestroying, this);
        if (previous) previous->Destroy();
    }
    // Hands the object over without destroying it.
    T* Release() {
        T* object = mObject;
        if (object) object->RemoveListener(FbxObject::eDestroyingEvent, &FbxOwnedObject::OnDestroying, this);
        mObject = nullptr;
        return object;
    }

private:
    static void OnDestroying(void* pOwner, int, const void* pObject) {
        auto* owner = static_cast<FbxOwnedObject*>(pOwner);
        if (owner->mObject == pObject) owner->mObject = nullptr;
    }

    T* mObject = nullptr;
};
