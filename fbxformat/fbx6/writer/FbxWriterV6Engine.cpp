/*
 * Runs the write of one document from start to end and holds the helpers the object writers share.
 * WriteDocument first pulls the objects of nested documents into the written one, adds video clips
 * and collects the objects, then emits the sections in a fixed order and finally undoes its
 * changes to the document. Errors gather in mStatus, and Check merges in those of the container,
 * so a section can fail without its emitters passing a reason up. Cancelling only sets a flag
 * during the objects, which becomes an error after that section. The type list keeps the counts
 * per type name in an order that can be rearranged.
 */
#include "fbxformat/fbx6/writer/FbxWriterV6Engine.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <limits>
#include <string>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxPluginParameters.h"
#include "kit/core/FbxDocument.h"
#include "kit/core/FbxManager.h"
#include "kit/core/FbxStatus.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxLine.h"
#include "kit/geometry/FbxNurbs.h"
#include "kit/geometry/FbxPatch.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/io/FbxProgress.h"
#include "kit/scene/FbxGlobalSettings.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxNodeAttribute.h"
#include "kit/scene/FbxScene.h"

namespace {

// Both options are read with a default of true, so a write without IO settings includes these
// sections.
constexpr const char* kAnimationOption = "Export|AdvOptGrp|Fbx|Animation";
constexpr const char* kGlobalSettingsOption = "Export|AdvOptGrp|Fbx|Global_Settings";
constexpr const char* kOutOfDiskSpace = "Out of disk space";

}  // namespace

// ---------------------------------------------------------------- type list

void FbxWriterV6TypeList::Clear() {
    mEntries.clear();
    mTotal = 0;
}

// The first object of a name fixes the entry's class and own-class flag; later ones only raise the
// counts. Adding "Model", "Model" and "Texture" gives two entries with counts 2 and 1, and a total
// of 3.
bool FbxWriterV6TypeList::AddType(const char* pTypeName, const FbxClassId& pClass, bool pOwnClass) {
    if (!pTypeName || !*pTypeName) return false;
    ++mTotal;
    if (Entry* entry = Find(pTypeName)) {
        ++entry->mCount;
        return true;
    }
    Entry entry;
    entry.mTypeName = pTypeName;
    entry.mClass = pClass;
    entry.mCount = 1;
    entry.mOwnClass = pOwnClass;
    mEntries.push_back(entry);
    return true;
}

// The answer points into the vector, so it must not be kept across an AddType that adds an entry,
// a Move or a Clear.
FbxWriterV6TypeList::Entry* FbxWriterV6TypeList::Find(const char* pTypeName) {
    for (Entry& entry : mEntries)
        if (std::strcmp(entry.mTypeName.Buffer(), pTypeName) == 0) return &entry;
    return nullptr;
}

void FbxWriterV6TypeList::Move(const char* pTypeName, int pPosition) {
    const auto at = std::find_if(mEntries.begin(), mEntries.end(), [&](const Entry& pEntry) {
        return std::strcmp(pEntry.mTypeName.Buffer(), pTypeName) == 0;
    });
    if (at == mEntries.end()) return;
    Entry entry = *at;
    mEntries.erase(at);
    // The position counts in the list without the moved entry: moving A to 2 in A, B, C, D leaves
    // B, C, D and then gives B, C, A, D.
    const size_t position =
        pPosition < 0 ? mEntries.size() : std::min(mEntries.size(), static_cast<size_t>(pPosition));
    mEntries.insert(mEntries.begin() + static_cast<std::ptrdiff_t>(position), entry);
}

// ---------------------------------------------------------------- engine

FbxWriterV6Engine::FbxWriterV6Engine(FbxFieldContainer& pContainer, FbxStatus& pStatus, const Settings& pSettings)
    : mContainer(pContainer), mStatus(pStatus), mSettings(pSettings) {}

// Covers an engine that goes away with objects still moved; after a finished write this does
// nothing.
FbxWriterV6Engine::~FbxWriterV6Engine() { PutMovedObjectsBack(); }

bool FbxWriterV6Engine::ExportOption(const char* pName, bool pDefault) const {
    return mSettings.mIOSettings ? mSettings.mIOSettings->GetBoolProp(pName, pDefault) : pDefault;
}

// An error an emitter set stays what it is; a write the file refused is
// out of disk space.
bool FbxWriterV6Engine::Check() {
    if (mStatus.Error()) return false;
    const FbxStatus& file = mContainer.GetStatus();
    if (!file.Error()) return true;
    mStatus.SetCode(FbxStatus::eFailure, kOutOfDiskSpace);
    return false;
}

void FbxWriterV6Engine::Warn(int pCode, const char* pFormat, ...) {
    // A status that already holds a note is left alone, which is how the first one is kept.
    if (!mSettings.mWarnings || mSettings.mWarnings->Error()) return;
    va_list args;
    va_start(args, pFormat);
    mSettings.mWarnings->SetCodeV(pCode, pFormat, args);
    va_end(args);
}

void FbxWriterV6Engine::Step(const FbxObject& pObject) {
    FbxProgressTracker* progress = mSettings.mProgress;
    // Outside the objects section the flag is true and no step is counted; after a cancel the
    // tracker is not advanced again.
    if (mObjectsSectionDone || !progress || progress->IsCanceled()) return;
    progress->Advance(1.0f, pObject.GetName());
    if (progress->IsCanceled()) mCancelled = true;
}

void FbxWriterV6Engine::EmitSectionComment(const char* pTitle) {
    FbxFieldContainer& c = mContainer;
    c.WriteComment("");
    c.WriteComment(pTitle);
    c.WriteComment(std::string(66, '-').c_str());
    c.WriteComment("");
}

int FbxWriterV6Engine::PluginCount() const {
    return mScene && mSettings.mWriter && mManager ? static_cast<int>(FbxManagerPlugins::List(*mManager).size()) : 0;
}

bool FbxWriterV6Engine::IsSeparateGeometry(const FbxObject& pObject) {
    return pObject.Is<FbxGeometry>() && !pObject.Is<FbxMesh>() && !pObject.Is<FbxPatch>() && !pObject.Is<FbxNurbs>() &&
           !pObject.Is<FbxLine>();
}

// An attribute is left to its node's "Model" block only if a node holds it, it is no separate
// geometry and the node's main attribute is not a subdivision. A mesh on an ordinary node gives
// false, the same mesh beside a subdivision gives true.
bool FbxWriterV6Engine::IsWrittenAsOwnObject(const FbxObject& pObject) {
    const auto* attribute = FbxCast<FbxNodeAttribute>(&pObject);
    if (!attribute || !attribute->GetNode() || IsSeparateGeometry(pObject)) return true;
    // A subdivision's node holds its level meshes beside it: none of them
    // fits in the node's "Model" block.
    const FbxNodeAttribute* shown = attribute->GetNode()->GetNodeAttribute();
    return shown && shown->GetAttributeType() == FbxNodeAttribute::eSubDiv;
}

int FbxWriterV6Engine::ReferenceChainLength(const FbxObject* pObject) {
    int length = 0;
    // A loop of instances ends somewhere: at the first object met twice.
    std::unordered_set<const FbxObject*> seen;
    // The start itself is not in the set at first: A to B to C gives 2, and a loop of A and B also
    // gives 2, since B is then met again.
    for (const FbxObject* at = pObject ? pObject->GetReferencedObject() : nullptr; at && seen.insert(at).second;
         at = at->GetReferencedObject())
        ++length;
    return length;
}

bool FbxWriterV6Engine::GrowIntArray(std::vector<int>& pArray, int64_t pCount) {
    // The sum is taken in 64 bits so that it can be compared before it is narrowed: 2147483640
    // elements plus 10 is refused, and the array keeps its size.
    const int64_t total = static_cast<int64_t>(pArray.size()) + pCount;
    if (pCount < 0 || total > std::numeric_limits<int>::max()) {
        if (!mStatus.Error()) mStatus.SetCode(FbxStatus::eFailure, "A work array outgrew the 32-bit range");
        return false;
    }
    pArray.resize(static_cast<size_t>(total));
    return true;
}

// ---------------------------------------------------------------- sequence

bool FbxWriterV6Engine::WriteDocument(FbxDocument& pDocument) {
    mManager = pDocument.GetFbxManager();
    mDocument = &pDocument;
    mScene = FbxCast<FbxScene>(&pDocument);
    mCancelled = false;
    mObjectsSectionDone = true;
    // Order matters: nested objects must be members before textures are searched for missing
    // clips, and both must be in place before the objects are collected.
    FlattenDocuments(pDocument);
    AddVideosForTextures();
    CollectObjects();

    // The first section that fails stops the later ones, but control still reaches the clean-up
    // below, so there must be no early return in between.
    bool ok = EmitDocumentBlock() && EmitReferencesSection() && EmitDefinitionsSection() && EmitObjectsSection();
    if (ok && mCancelled) {
        mStatus.SetCode(FbxStatus::eFailure, "The write was cancelled");
        ok = false;
    }
    // Only binary files hold a password.
    if (ok && mSettings.mPassword && *mSettings.mPassword && mContainer.IsBinary()) {
        mContainer.WritePasswordField(mSettings.mPassword);
        ok = Check();
    }
    ok = ok && EmitConnectionsSection();
    if (ok && ExportOption(kAnimationOption, true)) ok = EmitTakesSection() && Check();
    if (ok && mScene && ExportOption(kGlobalSettingsOption, true)) ok = EmitVersion5Section();
    if (ok && mSettings.mSummary) EmitSummary();
    RemoveVideosForTextures();
    PutMovedObjectsBack();
    // The last check catches a write the container refused in a section whose own result did not
    // tell of it.
    return ok && Check();
}

bool FbxWriterV6Engine::EmitDocumentBlock() {
    FbxFieldContainer& c = mContainer;
    EmitSectionComment(" Document Description");
    {
        FbxFieldWriteScope documentField(c, "Document");
        {
            FbxBlockWriteScope documentBlock(c);
            c.WriteStringField("Name", mDocument->GetName());
        }
    }
    return Check();
}

// ---------------------------------------------------------------- sub-documents

// Objects of documents inside the written one are written inside it, under
// their document's path below the written one, "::" and their own name.
void FbxWriterV6Engine::FlattenDocuments(FbxDocument& pDocument) {
    // Anything still moved goes back first, because mMoved is replaced below.
    PutMovedObjectsBack();
    // Starting with the written document keeps a nested one that contains it from emptying it.
    std::unordered_set<const FbxDocument*> visited{&pDocument};
    std::vector<FbxWriterV6MovedObject> list;
    const int count = pDocument.GetMemberCount();
    std::vector<FbxDocument*> nested;
    for (int i = 0; i < count; ++i)
        if (auto* document = FbxCast<FbxDocument>(pDocument.GetMember(i))) nested.push_back(document);
    for (FbxDocument* document : nested) CollectMoved(*document, list, visited);
    for (FbxWriterV6MovedObject& moved : list) {
        moved.mObject->SetInitialName(moved.mWriteName.Buffer());
        moved.mObject->SetName(moved.mWriteName.Buffer());
        pDocument.AddMember(moved.mObject);
    }
    // From here on PutMovedObjectsBack has work to do.
    mMoved = std::move(list);
    mMovedBack = false;
}

void FbxWriterV6Engine::CollectMoved(FbxDocument& pDocument, std::vector<FbxWriterV6MovedObject>& pList,
                                     std::unordered_set<const FbxDocument*>& pVisited) {
    // A document met twice (a member of two documents, or of itself) gives
    // its objects once.
    if (!pVisited.insert(&pDocument).second) return;
    const int count = pDocument.GetMemberCount();
    std::vector<FbxDocument*> nested;
    for (int i = 0; i < count; ++i)
        if (auto* document = FbxCast<FbxDocument>(pDocument.GetMember(i))) nested.push_back(document);
    // Inner documents are emptied first, while they are still members here, so their document
    // chain is whole when their prefix is built.
    for (FbxDocument* document : nested) CollectMoved(*document, pList, pVisited);

    // The path below the written document: the chain of documents without
    // its outermost one.
    FbxString prefix;
    const FbxArray<FbxDocument*> chain = pDocument.GetDocumentChain();
    // For a chain of Root, Part and Wheel the prefix is "Part::Wheel", and an object Rim is
    // written as "Part::Wheel::Rim".
    for (int i = 1; i < chain.GetCount(); ++i) {
        if (!prefix.IsEmpty()) prefix += "::";
        prefix += chain[i]->GetBareName();
    }
    // Going backwards keeps the remaining indices valid as members are removed. Members a, b, c
    // are listed as c, b, a, which the reversed walk in PutMovedObjectsBack turns round again.
    for (int i = pDocument.GetMemberCount() - 1; i >= 0; --i) {
        // Documents inside this one go too, once their own objects went:
        // they stand in the file as documents of the written one.
        FbxObject* object = pDocument.GetMember(i);
        if (!object) continue;
        FbxWriterV6MovedObject moved;
        moved.mObject = object;
        moved.mDocument = &pDocument;
        // Kept before FlattenDocuments renames the object; it is the name given back later.
        moved.mBareName = object->GetBareName();
        moved.mWriteName = prefix.IsEmpty() ? moved.mBareName : prefix + "::" + moved.mBareName;
        pDocument.RemoveMember(object);
        pList.push_back(moved);
    }
}

void FbxWriterV6Engine::PutMovedObjectsBack() {
    if (mMovedBack) return;
    // Set before the loop, so that the later call from the destructor finds nothing to do; mMoved
    // itself is not cleared.
    mMovedBack = true;
    // Last taken, first given back: each document gets its objects back in
    // the order it had them.
    for (auto at = mMoved.rbegin(); at != mMoved.rend(); ++at) {
        const FbxWriterV6MovedObject& moved = *at;
        moved.mObject->SetInitialName(moved.mBareName.Buffer());
        moved.mObject->SetName(moved.mBareName.Buffer());
        // The object leaves the written document before it rejoins its own. An outer document's
        // members return before those of the documents nested in it.
        if (mDocument) mDocument->RemoveMember(moved.mObject);
        if (moved.mDocument) moved.mDocument->AddMember(moved.mObject);
    }
}
