#include "fbxformat/common/FbxDefinitionsSection.h"
#include "fbxformat/fbx7/reader/FbxReaderV7Engine.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <unordered_set>
#include <utility>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxReadAhead.h"
#include "fbxformat/common/FbxReadFrame.h"
#include "fbxformat/common/FbxReaderStatistics.h"
#include "fbxformat/fbx7/reader/FbxReaderV7.h"
#include "fbxformat/common/FbxTakeSummaryReader.h"
#include "kit/animation/FbxTakeDescriptor.h"
#include "kit/core/FbxDocumentInfo.h"
#include "kit/core/FbxManager.h"
#include "kit/core/FbxObject.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/io/FbxImporter.h"
#include "kit/io/FbxProgress.h"
#include "kit/scene/FbxGlobalSettings.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"
#include "kit/scene/FbxThumbnail.h"

namespace {

constexpr const char* kCacheSizeOption = "Import|AdvOptGrp|Cache|CacheSize";
constexpr int kDefaultCacheSize = 8;
constexpr const char* kPasswordEnableOption = "Import|AdvOptGrp|FileFormat|Fbx|Password_Enable";
constexpr const char* kModelCountOption = "Import|AdvOptGrp|FileFormat|Fbx|Model_Count";
constexpr const char* kTemplateOption = "Import|AdvOptGrp|FileFormat|Fbx|Template";
constexpr const char* kDeviceCountOption = "Import|AdvOptGrp|FileFormat|Fbx|Device_Count";
constexpr const char* kCurrentTakeOption = "Import|AdvOptGrp|FileFormat|Fbx|Current_Take_Name";

// The name a writer gives the model of a template file.
constexpr const char* kTemplateModelName = "~fbxexport~";

}  // namespace

FbxReaderV7Engine::FbxReaderV7Engine(FbxReaderV7& pReader, FbxManager& pManager, FbxImporter& pImporter,
                                     FbxStatus& pStatus)
    : mReader(pReader), mManager(pManager), mImporter(pImporter), mStatus(pStatus) {
    GetTemporaryGlobalSettings();
}

FbxGlobalSettings& FbxReaderV7Engine::GetTemporaryGlobalSettings() {
    if (!mTemporaryGlobalSettings) mTemporaryGlobalSettings.Reset(FbxGlobalSettings::Create(&mManager, "TempGlobalSettings"));
    return *mTemporaryGlobalSettings;
}

FbxReaderV7Engine::~FbxReaderV7Engine() {
    if (mContainer) CloseFile();
    mStatistics.reset();
    mTemporaryGlobalSettings.Reset(nullptr);
    mSceneInfoCopy.Reset(nullptr);
    ClearTakeList();
    mTemplates.DestroyTemplates();
    mHeaderSceneInfo.Reset(nullptr);
}

void FbxReaderV7Engine::ClearTakeList() {
    for (int i = 0; i < mTakeList.GetCount(); ++i) delete mTakeList[i];
    mTakeList.Clear();
}

bool FbxReaderV7Engine::ReadOption(const char* pPath, bool pDefault) const {
    return mIOSettings ? mIOSettings->GetBoolProp(pPath, pDefault) : pDefault;
}

FbxString FbxReaderV7Engine::ReadStringOption(const char* pPath, const char* pDefault) const {
    return mIOSettings ? mIOSettings->GetStringProp(pPath, pDefault) : FbxString(pDefault);
}

void FbxReaderV7Engine::AdvanceProgress(const FbxObject* pObject) {
    if (mProgress && !mOutsideObjects) mProgress->Advance(1.0f, pObject ? pObject->GetName() : "");
}

// ---- opening and closing

bool FbxReaderV7Engine::Open(OpenOperation pOpen, void* pSource) {
    // A read that was cancelled or stopped on a damaged file held the
    // reader back; a new open starts afresh.
    mStop = false;
    if (mHandedFile.mContainer) {
        if (mContainer) CloseFile();
        FbxOpenedFile handed = std::exchange(mHandedFile, FbxOpenedFile());
        mContainer = std::move(handed.mContainer);
        mActive = mContainer.get();
        FinishOpen(handed.mHeader);
        return true;
    }
    const int cacheSize = mIOSettings ? mIOSettings->GetIntProp(kCacheSizeOption, kDefaultCacheSize) : kDefaultCacheSize;
    // A second open of the same reader starts from a fresh container.
    if (mContainer) CloseFile();
    mContainer = std::make_unique<FbxFieldContainer>(&mStatus, true);
    mContainer->SetRecordWidthFromHeader(true);
    mContainer->SetCacheSize(cacheSize);
    mContainer->SetFbx7Mode(true);
    mActive = mContainer.get();
    FbxReaderV7HeaderInfo header(*this);
    if (!pOpen(*mContainer, pSource, &header)) return false;
    mHeaderSceneInfo.Reset(header.ExchangeSceneInfo(nullptr));
    FinishOpen(header);
    return true;
}

void FbxReaderV7Engine::AcceptHeaderExtension(FbxFieldContainer& pContainer) {
    const FbxLentContainer lent(mActive, mContainer.get(), &pContainer);
    mHeaderSceneInfo.Reset(ParseSceneInfo());
}

void FbxReaderV7Engine::FinishOpen(const FbxIOFileHeaderInfo& pHeader) {
    // What the pre-reads find damaged, the read itself reports; the open
    // answers for the header alone.
    const FbxStatus opened = mStatus;
    if (mReadGlobalSettingsAtOpen) PreReadGlobalSettings(GetTemporaryGlobalSettings(), true);
    if (mGatherStatisticsAtOpen) PreReadDefinitionCounts();
    mStatus = opened;
    if (FbxIOFileHeaderInfo* target = mImporter.GetFileHeaderInfo()) {
        target->mCurrentCameraResolution = pHeader.mCurrentCameraResolution;
        target->mFileVersion = pHeader.mFileVersion;
        target->mFlagIOPlugin = pHeader.mFlagIOPlugin;
        target->mFlagPLE = pHeader.mFlagPLE;
        target->mCreationTimeStampPresent = pHeader.mCreationTimeStampPresent;
        target->mCreationTimeStamp = pHeader.mCreationTimeStamp;
        target->mCreator = pHeader.mCreator;
    }
}

bool FbxReaderV7Engine::CloseFile() {
    if (!mContainer) {
        mStatus.SetCode(FbxStatus::eFailure, "File not opened");
        return false;
    }
    const bool closed = mContainer->CloseFile();
    if (mActive == mContainer.get()) mActive = nullptr;
    mContainer.reset();
    return closed;
}

// ---- ids

uint64_t FbxObjectIdTable::Mix(uint64_t pValue) {
    pValue ^= pValue >> 33;
    pValue *= 0xff51afd7ed558ccdull;
    pValue ^= pValue >> 33;
    return pValue;
}

size_t FbxObjectIdTable::Probe(int64_t pId) const {
    // Writers often number objects in a row, and records and connections
    // come roughly in that order: the ids of one run of 64 have a stretch of
    // 64 slots (each its own place in it), so that a look-up finds the
    // table's memory near the previous one. A stretch taken by another run
    // sends the id on to the same place in the next few stretches, then to
    // a linear probe from a position of its own.
    const size_t mask = mSlots.size() - 1;
    const uint64_t id = static_cast<uint64_t>(pId);
    const uint64_t run = Mix(id >> 6);
    const auto ends = [&](size_t pAt) {
        const Slot& slot = mSlots[pAt];
        return !slot.mObject || (slot.mId == pId && slot.mObject != Erased());
    };
    size_t at = static_cast<size_t>((run << 6) | ((id ^ run) & 63)) & mask;
    for (int stretch = 0; stretch < 4; ++stretch, at = (at + 64) & mask)
        if (ends(at)) return at;
    for (at = static_cast<size_t>(Mix(id)) & mask;; at = (at + 1) & mask)
        if (ends(at)) return at;
}

void FbxObjectIdTable::Rehash(size_t pCapacity) {
    std::vector<Slot> old(pCapacity);
    old.swap(mSlots);
    mErased = 0;
    for (const Slot& slot : old)
        if (slot.mObject && slot.mObject != Erased()) mSlots[Probe(slot.mId)] = slot;
}

void FbxObjectIdTable::Reserve(size_t pCount) {
    size_t capacity = 64;
    while (capacity < pCount * 2 + 2) capacity *= 2;
    if (capacity > mSlots.size()) Rehash(capacity);
}

void FbxObjectIdTable::Emplace(int64_t pId, FbxObject* pObject) {
    if (!pObject || pObject == Erased()) return;
    // Erased slots count as taken: a probe always meets a free slot.
    if ((mLive + mErased + 1) * 2 > mSlots.size())
        Rehash(std::max<size_t>(64, (mLive + 1) * 2 > mSlots.size() / 2 ? mSlots.size() * 2 : mSlots.size()));
    Slot& slot = mSlots[Probe(pId)];
    if (slot.mObject) return;
    slot = {pId, pObject};
    ++mLive;
}

FbxObject* FbxObjectIdTable::Find(int64_t pId) const {
    if (mSlots.empty()) return nullptr;
    return mSlots[Probe(pId)].mObject;
}

void FbxObjectIdTable::Erase(int64_t pId) {
    if (mSlots.empty()) return;
    Slot& slot = mSlots[Probe(pId)];
    if (!slot.mObject) return;
    slot.mObject = Erased();
    --mLive;
    ++mErased;
}

void FbxObjectIdTable::Clear() {
    mSlots.clear();
    mLive = mErased = 0;
}

void FbxReaderV7Engine::RegisterObjectId(int64_t pId, FbxObject* pObject) {
    if (!pObject) return;
    mIdToObject.Emplace(pId, pObject);
}

void FbxReaderV7Engine::RegisterObjectInDocument(int64_t pId, FbxObject* pObject, FbxDocument* pOwner) {
    if (!pObject) return;
    RegisterObjectId(pId, pObject);
    if (pOwner && pOwner != pObject) pOwner->ConnectSrcObject(pObject);
}

FbxObject* FbxReaderV7Engine::FindObjectById(int64_t pId) const {
    if (pId == 0 && mScene) return mScene->GetRootNode();
    return mIdToObject.Find(pId);
}

void FbxReaderV7Engine::ForgetObjectIds(const std::vector<FbxObject*>& pObjects) {
    // Objects are forgotten seldom and few at a time: no map from objects
    // to their ids is kept for them while every object is read.
    if (pObjects.empty()) return;
    const std::unordered_set<const FbxObject*> gone(pObjects.begin(), pObjects.end());
    mIdToObject.EraseWhere([&](const FbxObject* pObject) { return gone.count(pObject) != 0; });
}

// ---- summary of the file

// The header's information with a thumbnail of its own, so that the copy a
// caller peeks at shows the preview and goes without touching the header's.
FbxDocumentInfo* FbxReaderV7Engine::CopySceneInfo(const FbxDocumentInfo& pInfo) {
    FbxDocumentInfo* copy = FbxDocumentInfo::Create(&mManager, "");
    if (!copy) return nullptr;
    copy->CopyFrom(pInfo);
    if (const FbxThumbnail* thumbnail = pInfo.GetSceneThumbnail()) {
        FbxThumbnail* own = FbxThumbnail::Create(&mManager, "");
        if (own && own->CopyFrom(*thumbnail)) copy->AttachThumbnail(own);
        else if (own) own->Destroy();
    }
    return copy;
}

bool FbxReaderV7Engine::LoadReadSettingsFrom(FbxFieldContainer* pContainer, bool pParseFileAsNeeded) {
    const FbxLentContainer lent(mActive, mContainer.get(), pContainer);
    if (!lent.Checked(mStatus)) return false;
    if (mHeaderSceneInfo) mSceneInfoCopy.Reset(CopySceneInfo(*mHeaderSceneInfo));
    bool result = false;
    FbxFieldContainer& container = *mActive;
    if (container.GetSectionIndex() == -1) {
        if (pParseFileAsNeeded && container.OpenMainSection()) {
            ParseMainSectionSummary();
            // The reader's own file keeps the section open for its read.
            if (lent.IsNested()) container.CloseSection();
            result = true;
        }
    } else if (pParseFileAsNeeded) {
        ParseMainSectionSummary();
        result = true;
    }
    return result;
}

void FbxReaderV7Engine::ParseMainSectionSummary() {
    FbxFieldContainer& c = Active();
    c.RewindBlock();
    if (mIOSettings) {
        mIOSettings->SetBoolProp(kPasswordEnableOption, c.IsPasswordLocked());
        mIOSettings->SetIntProp(kModelCountOption, c.CountFieldOccurrences("Model"));
    }
    while (FbxFieldReadScope modelField{c, "Model"}) {
        const char* name = c.NextString();
        const char* colon = std::strrchr(name, ':');
        const bool isTemplate = std::strcmp(colon ? colon + 1 : name, kTemplateModelName) == 0;
        if (isTemplate) {
            if (mIOSettings) mIOSettings->SetBoolProp(kTemplateOption, true);
            break;
        }
    }
    if (mIOSettings) mIOSettings->SetIntProp(kDeviceCountOption, c.CountFieldOccurrences("Device"));
    ParseTakeSummaries();
    c.RewindBlock();
}

namespace {

// A take file may only be one beside the FBX file or below its folder: a
// file cannot make the reader parse files elsewhere on the machine.
bool IsConfinedRelativePath(const char* pName) {
    if (!pName || !*pName) return false;
    const std::filesystem::path path(pName);
    if (path.is_absolute() || path.has_root_name() || path.has_root_directory()) return false;
    if (pName[0] == '/' || pName[0] == '\\') return false;
    for (const auto& part : path)
        if (part == "..") return false;
    // Windows separators count as separators in stored names too.
    if (std::strstr(pName, "..\\") || std::strstr(pName, "\\..") || std::strchr(pName, ':')) return false;
    return true;
}

}  // namespace

void FbxReaderV7Engine::ParseTakeSummaries() {
    ClearTakeList();
    const FbxString current = ReadTakeSummaries(Active(), mTakeList, {&IsConfinedRelativePath, false});
    if (mIOSettings) mIOSettings->SetStringProp(kCurrentTakeOption, current);
}

void FbxReaderV7Engine::PreReadGlobalSettings(FbxGlobalSettings& pTarget, bool pOpenSection) {
    FbxFieldContainer& c = Active();
    if (pOpenSection && !FbxOpenMainSectionOnce(c)) return;
    const auto readSettings = [&] {
        if (FbxFieldReadScope field(c, "GlobalSettings"); field)
            if (FbxBlockReadScope block(c); block) ParseGlobalSettings(pTarget);
    };
    int major = 0, minor = 0, revision = 0;
    FbxFieldContainer::SplitFileVersion(c.GetSectionVersionAt(0), &major, &minor, &revision);
    // 7.0 files keep the settings among the objects.
    if (pOpenSection && minor == 0) {
        if (FbxFieldReadScope objects(c, "Objects"); objects)
            if (FbxBlockReadScope block(c); block) readSettings();
    } else {
        readSettings();
    }
    if (pOpenSection) c.RewindBlock();
}

void FbxReaderV7Engine::PreReadDefinitionCounts() {
    FbxFieldContainer& c = Active();
    // Each open counts afresh: a second open of the same reader must not
    // double the counts the importer reports.
    mStatistics = std::make_unique<FbxReaderStatistics>();
    if (!FbxOpenMainSectionOnce(c)) return;
    FbxReadDefinitionCounts(c, *mStatistics);
    c.RewindBlock();
}
