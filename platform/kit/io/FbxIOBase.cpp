/*
 * Keeps the file name, status and settings that importing and exporting share. Settings are sought
 * in order: those set here, the manager's shared ones, then a set created on first need, which
 * alone is owned.
 */
#include "kit/io/FbxIOBase.h"

#include "kit/io/FbxIOSettings.h"
#include "kit/io/FbxIOSettingsPath.h"
#include "kit/core/FbxManager.h"

FBXKIT_OBJECT_IMPLEMENT(FbxIOBase, nullptr, nullptr, nullptr)

FbxIOBase::FbxIOBase(FbxManager& pManager, const char* pName) : FbxObject(pManager, pName) {}

FbxIOBase::~FbxIOBase() {
    // Listeners go before Destroy, so the destroying event cannot call back into an object that is
    // itself ending.
    if (mIOSettings) Unfollow(mIOSettings);
    if (mOwnIOSettings) {
        Unfollow(mOwnIOSettings);
        mOwnIOSettings->Destroy();
    }
}

bool FbxIOBase::Initialize(const char* pFileName, int pFileFormat, FbxIOSettings* pIOSettings) {
    mStatus.Clear();
    mFileName = pFileName;
    // Null keeps the settings of an earlier call.
    if (pIOSettings) SetIOSettings(pIOSettings);
    return true;
}

// Settings may be destroyed while we still name them: we listen for their
// end rather than keep a pointer that could dangle.
void FbxIOBase::Follow(FbxIOSettings* pIOSettings) {
    pIOSettings->AddListener(FbxIOSettings::eEventDestroying, &FbxIOBase::OnIOSettingsDestroying, this);
}

void FbxIOBase::Unfollow(FbxIOSettings* pIOSettings) {
    pIOSettings->RemoveListener(FbxIOSettings::eEventDestroying, &FbxIOBase::OnIOSettingsDestroying, this);
}

void FbxIOBase::OnIOSettingsDestroying(void* pSelf, int, const void* pSettings) {
    auto* self = static_cast<FbxIOBase*>(pSelf);
    // One settings object can stand in both pointers, so both are tested.
    if (self->mIOSettings == pSettings) self->mIOSettings = nullptr;
    if (self->mOwnIOSettings == pSettings) self->mOwnIOSettings = nullptr;
}

void FbxIOBase::SetIOSettings(FbxIOSettings* pIOSettings) {
    if (pIOSettings == mIOSettings) return;
    // Our own settings are followed from their creation on, so switching to or from them must
    // neither add a second listener nor drop the one they need.
    if (mIOSettings && mIOSettings != mOwnIOSettings) Unfollow(mIOSettings);
    mIOSettings = pIOSettings;
    if (mIOSettings && mIOSettings != mOwnIOSettings) Follow(mIOSettings);
}

FbxIOSettings* FbxIOBase::GetIOSettings() {
    if (mIOSettings) return mIOSettings;
    FbxManager* manager = GetFbxManager();
    if (!manager) return nullptr;
    // Shared settings are not stored, so each call asks the manager again.
    if (FbxIOSettings* shared = manager->GetIOSettings()) return shared;
    if (!mOwnIOSettings) {
        mOwnIOSettings = FbxIOSettings::Create(manager, IOSROOT);
        if (mOwnIOSettings) Follow(mOwnIOSettings);
    }
    return mOwnIOSettings;
}
