#include "fbxformat/fbx7/writer/FbxWriterV7Engine.h"

#include <string>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/fbx6/FbxWriterV7ReferenceNames.h"
#include "kit/core/FbxDocument.h"
#include "kit/core/FbxDocumentInfo.h"
#include "kit/core/FbxManager.h"
#include "kit/core/FbxStatus.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/io/FbxProgress.h"
#include "kit/scene/FbxGlobalSettings.h"
#include "kit/scene/FbxNodeAttribute.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"

namespace {

constexpr const char* kModelOption = "Export|AdvOptGrp|Fbx|Model";

}  // namespace

// ---------------------------------------------------------------- tally

void FbxWriterV7DefinitionTally::Clear() {
    mEntries.clear();
    mIndex.clear();
    mTotal = 0;
}

void FbxWriterV7DefinitionTally::Add(const char* pTypeName, const FbxClassId& pClass) {
    if (!pTypeName || !*pTypeName) return;
    auto [at, added] = mIndex.emplace(pTypeName, mEntries.size());
    if (added) {
        mEntries.emplace_back();
        mEntries.back().mTypeName = pTypeName;
    }
    Entry& entry = mEntries[at->second];
    ++entry.mCount;
    ++mTotal;
    bool known = false;
    for (const FbxClassId& tag : entry.mClasses) known = known || tag == pClass;
    if (!known) entry.mClasses.push_back(pClass);
}

const FbxWriterV7DefinitionTally::Entry* FbxWriterV7DefinitionTally::Find(const char* pTypeName) const {
    if (!pTypeName) return nullptr;
    const auto found = mIndex.find(pTypeName);
    return found == mIndex.end() ? nullptr : &mEntries[found->second];
}

// ---------------------------------------------------------------- engine

FbxWriterV7Engine::FbxWriterV7Engine(FbxFieldContainer& pContainer, FbxStatus& pStatus)
    : FbxWriterV7Engine(pContainer, pStatus, Settings{}) {}

FbxWriterV7Engine::FbxWriterV7Engine(FbxFieldContainer& pContainer, FbxStatus& pStatus, const Settings& pSettings)
    : mContainer(pContainer), mStatus(pStatus), mSettings(pSettings) {}

bool FbxWriterV7Engine::ExportOption(const char* pName, bool pDefault) const {
    return mSettings.mIOSettings ? mSettings.mIOSettings->GetBoolProp(pName, pDefault) : pDefault;
}

int64_t FbxWriterV7Engine::IdOf(const FbxObject* pObject) {
    auto [at, added] = mIds.emplace(pObject, mNextId);
    if (added) ++mNextId;
    return at->second;
}

bool FbxWriterV7Engine::Check(const char* pFailure) {
    if (!mContainer.GetStatus().Error() && !mStatus.Error()) return true;
    if (!mStatus.Error()) {
        const FbxStatus& container = mContainer.GetStatus();
        mStatus.SetCode(container.GetCode(), "%s: %s", pFailure, container.GetErrorString());
    }
    return false;
}

void FbxWriterV7Engine::EmitSectionComment(const char* pTitle) {
    FbxFieldContainer& c = mContainer;
    c.WriteComment("");
    c.WriteComment(pTitle);
    c.WriteComment(std::string(66, '-').c_str());
    c.WriteComment("");
}

bool FbxWriterV7Engine::WriteScene(FbxScene& pScene) { return WriteDocument(pScene); }

bool FbxWriterV7Engine::WriteDocument(FbxDocument& pDocument) {
    mManager = pDocument.GetFbxManager();
    mDocument = &pDocument;
    mScene = FbxCast<FbxScene>(&pDocument);
    mIds.clear();
    mDocuments.clear();
    mTemplatesWritten.clear();
    mMissingMedia.clear();
    mCancelled = false;
    mHoldProgress = true;
    CollectDocuments(pDocument, mDocuments);
    CollectObjects();

    // Every version written has a minor digit: the settings lead the body.
    EmitGlobalSettings();
    if (!Check("The global settings could not be written")) return false;
    if (!EmitDocumentsSection()) return false;
    if (!EmitReferencesSection()) return false;
    if (!EmitDefinitionsSection()) return false;
    if (!EmitObjectsSection()) return false;
    if (mCancelled) {
        mStatus.SetCode(FbxStatus::eFailure, "The write was cancelled");
        return false;
    }
    if (mSettings.mPassword && *mSettings.mPassword && !mContainer.WritePasswordField(mSettings.mPassword)) {
        Check("The password could not be written");
        return false;
    }
    if (!EmitConnectionsSection()) return false;
    if (ExportOption("Export|AdvOptGrp|Fbx|Animation", true) && !EmitTakesSection()) return false;
    return Check("out of disk space") && ReportMissingMedia();
}

// ---------------------------------------------------------------- header and settings

void FbxWriterV7Engine::EmitSceneInfo(FbxDocumentInfo* pInfo) {
    if (!pInfo) return;
    FbxFieldContainer& c = mContainer;
    c.StartField("SceneInfo");
    c.PutString("SceneInfo::GlobalInfo");
    c.PutString("UserData");
    c.StartBlock();
    c.WriteStringField("Type", "UserData");
    c.WriteIntField("Version", 100);
    c.StartField("MetaData");
    c.StartBlock();
    c.WriteIntField("Version", 100);
    c.WriteStringField("Title", pInfo->mTitle);
    c.WriteStringField("Subject", pInfo->mSubject);
    c.WriteStringField("Author", pInfo->mAuthor);
    c.WriteStringField("Keywords", pInfo->mKeywords);
    c.WriteStringField("Revision", pInfo->mRevision);
    c.WriteStringField("Comment", pInfo->mComment);
    c.FinishBlock();
    c.FinishField();
    EmitObjectPropertiesWithProgress(*pInfo);
    c.FinishBlock();
    c.FinishField();
}

void FbxWriterV7Engine::EmitGlobalSettings() {
    if (!mScene) return;
    FbxFieldContainer& c = mContainer;
    c.StartField("GlobalSettings");
    c.StartBlock();
    c.WriteIntField("Version", 1000);
    EmitObjectPropertiesWithProgress(mScene->GetGlobalSettings());
    c.FinishBlock();
    c.FinishField();
}

// ---------------------------------------------------------------- documents

bool FbxWriterV7Engine::EmitDocumentsSection() {
    FbxFieldContainer& c = mContainer;
    EmitSectionComment(" Documents Description");
    c.StartField("Documents");
    c.StartBlock();
    c.WriteIntField("Count", static_cast<int>(mDocuments.size()));
    for (size_t i = 0; i < mDocuments.size(); ++i) {
        EmitDocument(*mDocuments[i], i > 0);
        if (mContainer.GetStatus().Error()) break;
    }
    c.FinishBlock();
    c.FinishField();
    return Check("out of disk space");
}

void FbxWriterV7Engine::EmitDocument(FbxDocument& pDocument, bool pWithSceneInfo) {
    FbxFieldContainer& c = mContainer;
    c.StartField("Document");
    c.PutLong(IdOf(&pDocument));
    c.PutString(pDocument.GetName());
    c.PutString(pDocument.GetClassTag().FileTypeName(true));
    c.StartBlock();
    EmitObjectPropertiesWithProgress(pDocument);
    if (auto* scene = FbxCast<FbxScene>(&pDocument))
        c.WriteLongField("RootNode", scene->GetRootNode() ? IdOf(scene->GetRootNode()) : 0);
    if (pWithSceneInfo && pDocument.GetDocumentInfo()) EmitSceneInfo(pDocument.GetDocumentInfo());
    c.FinishBlock();
    c.FinishField();
}

// ---------------------------------------------------------------- definitions

void FbxWriterV7Engine::SetDefinitionFlags() {
    static const FbxClassId noTemplate[] = {FbxClassId::FindByName("FbxDocumentInfo"),
                                            FbxClassId::FindByName("FbxGlobalSettings"),
                                            FbxClassId::FindByName("FbxDocument")};
    for (const auto& entry : mTally.Entries()) {
        auto& editable = const_cast<FbxWriterV7DefinitionTally::Entry&>(entry);
        editable.mTemplate = true;
        for (const FbxClassId& excluded : noTemplate)
            if (excluded.IsValid() && !entry.mClasses.empty() && entry.mClasses.front().IsA(excluded))
                editable.mTemplate = false;
    }
}

bool FbxWriterV7Engine::TemplateWritten(const FbxClassId& pClass) const {
    return mTemplatesWritten.count(pClass.GetInfo()) != 0;
}

bool FbxWriterV7Engine::EmitDefinitionsSection() {
    FbxFieldContainer& c = mContainer;
    if (mSettings.mProgress) mSettings.mProgress->SetTotal(static_cast<float>(mTally.Total()));
    mHoldProgress = true;
    EmitSectionComment(" Object definitions");
    c.StartField("Definitions");
    c.StartBlock();
    c.WriteIntField("Version", 100);
    c.WriteIntField("Count", mTally.Total());
    for (const auto& entry : mTally.Entries()) {
        c.StartField("ObjectType");
        c.PutString(entry.mTypeName.Buffer());
        c.StartBlock();
        c.WriteIntField("Count", entry.mCount);
        // Each class of the type gets its template, so that every object
        // may leave out what its class's template gives the reader.
        if (entry.mTemplate)
            for (const FbxClassId& tag : entry.mClasses) EmitPropertyTemplate(tag);
        c.FinishBlock();
        c.FinishField();
    }
    c.FinishBlock();
    c.FinishField();
    mHoldProgress = false;
    return Check("out of disk space");
}

// ---------------------------------------------------------------- object headers

bool FbxWriterV7Engine::EmitObjectHeader(FbxObject& pObject, const char* pTypeName, const char* pSubClass) {
    if (!pTypeName || !pSubClass) return false;
    FbxFieldContainer& c = mContainer;
    c.StartField(pTypeName);
    c.PutLong(IdOf(&pObject));
    c.PutString(pObject.GetTypePrefixedName().Buffer());
    c.PutString(pSubClass);
    if (const FbxObject* referenced = pObject.GetReferencedObject()) {
        const char* name = mSettings.mReferenceNames ? mSettings.mReferenceNames->Find(referenced) : nullptr;
        if (name) {
            c.PutString("ReferenceTo");
            c.PutString(name);
        }
        // Without a name to refer by, the object goes out whole: its
        // properties all stand in its record.
    }
    FbxDocument* owner = pObject.OwningDocument();
    if (owner && owner != mDocument) {
        c.PutString("Doc");
        c.PutLong(IdOf(owner));
    }
    return true;
}

bool FbxWriterV7Engine::EmitObjectHeaderWithTypeName(FbxObject& pObject, const char* pTypeName) {
    const FbxString subClass = pObject.TypeNameText();
    return EmitObjectHeader(pObject, pTypeName, subClass.Buffer());
}

void FbxWriterV7Engine::EmitIntArrayField(const char* pName, FbxLayerElementArray& pArray) {
    (void)pName;
    (void)pArray;
}

void FbxWriterV7Engine::EmitDoubleArrayField(const char* pName, int pCount, const double* pValues) {
    if (pCount <= 0 || !pValues) return;
    FbxFieldContainer& c = mContainer;
    c.StartField(pName);
    c.PutDoubleArray(pCount, pValues);
    c.FinishField();
}

// ---------------------------------------------------------------- connections

void FbxWriterV7Engine::EmitConnectionComment(const FbxObject* pSource, const FbxObject& pDestination) {
    if (mContainer.IsBinary()) return;
    const FbxString source = pSource ? pSource->GetTypePrefixedName() : FbxString();
    const FbxString text = source + ", " + pDestination.GetTypePrefixedName();
    mContainer.WriteComment("");
    mContainer.WriteComment(text.Buffer());
}

bool FbxWriterV7Engine::EmitConnectionsSection() {
    FbxFieldContainer& c = mContainer;
    EmitSectionComment(" Object connections");
    c.StartField("Connections");
    c.StartBlock();
    std::unordered_set<const FbxObject*> walked;
    for (FbxDocument* document : mDocuments) {
        const int count = document->GetMemberCount();
        for (int i = 0; i < count; ++i) {
            FbxObject* object = document->GetMember(i);
            if (!object || !IsWritten(object) || !walked.insert(object).second) continue;
            EmitObjectConnections(*document, *object);
        }
    }
    c.FinishBlock();
    c.FinishField();
    return Check("out of disk space");
}

void FbxWriterV7Engine::EmitObjectConnections(FbxDocument& pDocument, FbxObject& pObject) {
    FbxFieldContainer& c = mContainer;
    if (FbxCast<FbxDocument>(&pObject)) {
        EmitConnectionComment(&pObject, pDocument);
        c.StartField("C");
        c.PutString("OO");
        c.PutLong(IdOf(&pObject));
        c.PutLong(IdOf(&pDocument));
        c.FinishField();
        return;
    }
    const bool models = ExportOption(kModelOption, true);
    const int64_t id = IdOf(&pObject);
    // Links to objects of other documents are written too: the ids are
    // unique across the whole file.
    for (int i = 0; i < pObject.GetSrcObjectCount(); ++i) {
        FbxObject* source = pObject.GetSrcObject(i);
        if (!source || source == &pObject || !IsWritten(source) || FbxCast<FbxDocument>(source)) continue;
        if (!models && FbxCast<FbxNodeAttribute>(source) && FbxCast<FbxNode>(&pObject)) continue;
        EmitConnectionComment(source, pObject);
        c.StartField("C");
        c.PutString("OO");
        c.PutLong(IdOf(source));
        c.PutLong(id);
        c.FinishField();
    }
    for (FbxProperty property = pObject.RootProperty.FirstInTree(); property.IsValid();
         property = property.NextInTree()) {
        if (property.GetFlag(FbxPropertyFlags::eNotSavable)) continue;
        const FbxString name = property.GetHierarchicalName();
        for (int i = 0; i < property.GetSrcPropertyCount(); ++i) {
            const FbxProperty source = property.GetSrcProperty(i);
            FbxObject* owner = source.GetFbxObject();
            if (!owner || !IsWritten(owner) || source.GetFlag(FbxPropertyFlags::eNotSavable)) continue;
            EmitConnectionComment(owner, pObject);
            c.StartField("C");
            c.PutString("PP");
            c.PutLong(IdOf(owner));
            c.PutString(source.GetHierarchicalName().Buffer());
            c.PutLong(id);
            c.PutString(name.Buffer());
            c.FinishField();
        }
        for (int i = 0; i < property.GetSrcObjectCount(); ++i) {
            FbxObject* source = property.GetSrcObject(i);
            if (!source || !IsWritten(source)) continue;
            c.StartField("C");
            if (source == &pDocument) {
                EmitConnectionComment(nullptr, pObject);
                c.PutString("EP");
            } else {
                EmitConnectionComment(source, pObject);
                c.PutString("OP");
                c.PutLong(IdOf(source));
            }
            c.PutLong(id);
            c.PutString(name.Buffer());
            c.FinishField();
        }
    }
    for (int i = 0; i < pObject.RootProperty.GetSrcPropertyCount(); ++i) {
        const FbxProperty source = pObject.RootProperty.GetSrcProperty(i);
        FbxObject* owner = source.GetFbxObject();
        if (!owner || !IsWritten(owner) || source.GetFlag(FbxPropertyFlags::eNotSavable)) continue;
        EmitConnectionComment(owner, pObject);
        c.StartField("C");
        c.PutString("PO");
        c.PutLong(IdOf(owner));
        c.PutString(source.GetHierarchicalName().Buffer());
        c.PutLong(id);
        c.FinishField();
    }
}

// ---------------------------------------------------------------- references and takes

bool FbxWriterV7Engine::EmitReferencesSection() { return true; }

bool FbxWriterV7Engine::EmitTakesSection() { return true; }
