/*
 * Writes a document as nested fields into a field container, in text or binary form.
 * EmitFileHeader goes first and ends by opening the file's body; WriteDocument then collects the
 * documents and objects and emits settings, documents, references, definitions, objects,
 * connections and takes, in that order. The order matters, since object records look up names that
 * the references section has gathered. IdOf gives an object one number for the whole write, which
 * ties records and connections together. Errors gather in the container's status while fields are
 * put, and Check carries them into the engine's status at the end of a section, which stops the
 * write.
 */
#include "fbxformat/common/FbxDefinitionsSection.h"
#include "fbxformat/fbx7/writer/FbxWriterV7Engine.h"

#include <algorithm>
#include <cstdarg>
#include <string>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxPluginParameters.h"
#include "fbxformat/common/FbxReferenceRecords.h"
#include "kit/animation/FbxAnimCurveNode.h"
#include "kit/animation/FbxAnimStack.h"
#include "kit/core/FbxDocument.h"
#include "kit/core/FbxDocumentInfo.h"
#include "kit/core/FbxManager.h"
#include "kit/core/FbxPropertyStore.h"
#include "kit/core/FbxStatus.h"
#include "kit/geometry/FbxLayerElementArray.h"
#include "kit/io/FbxIOFileHeaderInfo.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/io/FbxProgress.h"
#include "kit/scene/FbxGlobalSettings.h"
#include "kit/scene/FbxNodeAttribute.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"

namespace {

// Asked through ExportsModels, which keeps the answer, because the connections need it again for
// object after object.
constexpr const char* kModelOption = "Export|AdvOptGrp|Fbx|Model";

}  // namespace

// ---------------------------------------------------------------- tally

void FbxWriterV7DefinitionTally::Clear() {
    mEntries.clear();
    mIndex.clear();
    mTotal = 0;
}

// Counts one object under its type name. mIndex maps the name to a position in mEntries, so
// entries stay in the order their types were first met. Adding type T with classes A, B and A
// again leaves one entry with a count of 3, the classes A and B, and a total raised by 3. A null
// or empty name counts nothing, not even in the total.
void FbxWriterV7DefinitionTally::Add(const char* pTypeName, const FbxClassId& pClass) {
    if (!pTypeName || !*pTypeName) return;
    // The size before growth is the position the new entry will have. For a name already known,
    // emplace changes nothing and hands back the old position.
    auto [at, added] = mIndex.emplace(pTypeName, mEntries.size());
    if (added) {
        mEntries.emplace_back();
        mEntries.back().mTypeName = pTypeName;
    }
    Entry& entry = mEntries[at->second];
    ++entry.mCount;
    ++mTotal;
    bool known = false;
    // The classes keep the order they were met in. SetDefinitionFlags judges the whole type by the
    // first of them, so this order must not change.
    for (const FbxClassId& tag : entry.mClasses) known = known || tag == pClass;
    if (!known) entry.mClasses.push_back(pClass);
}

// The pointer leads into mEntries and does not outlive a Clear. An unknown or null name gives
// null.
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

// Without IO settings an option takes the default its caller passes.
bool FbxWriterV7Engine::ExportOption(const char* pName, bool pDefault) const {
    return mSettings.mIOSettings ? mSettings.mIOSettings->GetBoolProp(pName, pDefault) : pDefault;
}

// The first warning stays: once mWarnings holds a code, later ones are dropped instead of
// replacing it. Without a place for warnings the call does nothing.
void FbxWriterV7Engine::Warn(int pCode, const char* pFormat, ...) {
    if (!mSettings.mWarnings || mSettings.mWarnings->Error()) return;
    va_list args;
    va_start(args, pFormat);
    mSettings.mWarnings->SetCodeV(pCode, pFormat, args);
    va_end(args);
}

// mExportsModels has three states: negative for not asked yet, 0 for no, 1 for yes. WriteDocument
// sets it back to -1, so the next write reads the settings afresh.
bool FbxWriterV7Engine::ExportsModels() {
    if (mExportsModels < 0) mExportsModels = ExportOption(kModelOption, true) ? 1 : 0;
    return mExportsModels != 0;
}

// Ids are handed out on first request and kept, so a connection may name an object before or after
// its record is written. If mNextId is 1000, the first object asked for gets 1000, the next 1001,
// and the first gets 1000 again later. Null has a slot of its own, mNullId, and so also keeps one
// id through a write.
int64_t FbxWriterV7Engine::IdOf(const FbxObject* pObject) {
    // A reference to the stored id, so that the assignment below is remembered for the next call.
    int64_t& id = pObject ? mObjects[pObject].mId : mNullId;
    if (id < 0) id = mNextId++;
    return id;
}

// A failure is reported as what it is; pFailure only names one that came
// without a text of its own.
bool FbxWriterV7Engine::Check(const char* pFailure) {
    // An error already in mStatus wins over the container's: its code is kept, and text is added
    // only if it has none. The result is true only when both are free of errors.
    const FbxStatus& container = mContainer.GetStatus();
    if (!container.Error() && !mStatus.Error()) return true;
    if (!mStatus.Error()) {
        const char* text = container.GetErrorString();
        // The text goes through "%s" so that a percent sign in it is not read as a format.
        mStatus.SetCode(container.GetCode(), "%s", text && *text ? text : pFailure);
    } else if (!mStatus.GetErrorString() || !*mStatus.GetErrorString()) {
        mStatus.SetCode(mStatus.GetCode(), "%s", pFailure);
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

// Stops at the first section that fails and returns false, with the reason in mStatus.
// EmitFileHeader must have run before, since the fields written here belong in the body it opens.
bool FbxWriterV7Engine::WriteDocument(FbxDocument& pDocument) {
    mManager = pDocument.GetFbxManager();
    mDocument = &pDocument;
    mScene = FbxCast<FbxScene>(&pDocument);
    // What an earlier write left behind is dropped here: ids, the shared decisions, the document
    // list and the set of templates already written.
    mObjects.Clear();
    mNullId = -1;
    mSharedDecisions.clear();
    mLastShared = nullptr;
    mDocuments.clear();
    mTemplatesWritten.clear();
    mCancelled = false;
    mHoldProgress = true;
    mExportsModels = -1;
    // The lists must be complete before the first field goes out, because the Documents section
    // writes their count ahead of the records.
    CollectDocuments(pDocument, mDocuments);
    CollectObjects();

    // Every version written has a minor digit: the settings lead the body.
    EmitGlobalSettings();
    if (!Check("File is corrupted (or invalid)")) return false;
    if (!EmitDocumentsSection()) return false;
    if (!EmitReferencesSection()) return false;
    if (!EmitDefinitionsSection()) return false;
    if (!EmitObjectsSection()) return false;
    // A cancel can leave the objects section without an error, so it is turned into one here.
    // Password, connections and takes are then not written.
    if (mCancelled) {
        mStatus.SetCode(FbxStatus::eFailure, "The write was cancelled");
        return false;
    }
    // Only binary files hold a password.
    if (mSettings.mPassword && *mSettings.mPassword && mContainer.IsBinary() &&
        !mContainer.WritePasswordField(mSettings.mPassword)) {
        // Makes sure that Check finds an error even if the container reports none; otherwise this
        // branch could return true.
        if (!mStatus.Error()) mStatus.SetCode(FbxStatus::eFailure, "The password could not be written");
        return Check("out of disk space");
    }
    if (!EmitConnectionsSection()) return false;
    if (ExportOption("Export|AdvOptGrp|Fbx|Animation", true) && !EmitTakesSection()) return false;
    return Check("out of disk space");
}

// ---------------------------------------------------------------- header and settings

bool FbxWriterV7Engine::EmitFileHeader(FbxDocument& pDocument) {
    FbxFieldContainer& c = mContainer;
    mManager = pDocument.GetFbxManager();
    mHoldProgress = true;
    // The magic must be the first thing in the file. If it fails without a reason in mStatus, one
    // is set so that Check returns false.
    if (!c.WriteFileMagic()) {
        if (!mStatus.Error()) mStatus.SetCode(FbxStatus::eFailure, "The file's header could not be written");
        return Check("File is corrupted (or invalid)");
    }
    FbxIOFileHeaderInfo header;
    header.mFileVersion = FileVersion();
    // The scene info goes between the start and the finish of the header extension. StartFileBody
    // comes after both, so that what WriteDocument emits does not land in the header.
    c.StartHeaderExtension();
    c.WriteHeaderExtensionFields(&header);
    EmitSceneInfo(pDocument.GetDocumentInfo());
    c.FinishHeaderExtension();
    c.StartFileBody();
    return Check("File is corrupted (or invalid)");
}

// Serves two callers: EmitFileHeader for the document being written, and EmitDocument for the
// further ones. A null pInfo writes nothing.
void FbxWriterV7Engine::EmitSceneInfo(FbxDocumentInfo* pInfo) {
    if (!pInfo) return;
    FbxFieldContainer& c = mContainer;
    FbxFieldWriteScope sceneInfoField(c, "SceneInfo");
    c.PutString("SceneInfo::GlobalInfo");
    c.PutString("UserData");
    // Scopes close in reverse order, the block before its field. Values put before the block
    // belong to the field itself, and fields written after it lie inside, so the block scope must
    // follow the last value. The other records here are built the same way.
    FbxBlockWriteScope sceneInfoBlock(c);
    c.WriteStringField("Type", "UserData");
    c.WriteIntField("Version", 100);
    EmitThumbnail(pInfo->GetSceneThumbnail());
    {
        // The inner braces close MetaData before the properties are emitted, which puts those
        // directly under SceneInfo.
        FbxFieldWriteScope metaDataField(c, "MetaData");
        FbxBlockWriteScope metaDataBlock(c);
        c.WriteIntField("Version", 100);
        c.WriteStringField("Title", pInfo->mTitle);
        c.WriteStringField("Subject", pInfo->mSubject);
        c.WriteStringField("Author", pInfo->mAuthor);
        c.WriteStringField("Keywords", pInfo->mKeywords);
        c.WriteStringField("Revision", pInfo->mRevision);
        c.WriteStringField("Comment", pInfo->mComment);
    }
    EmitObjectPropertiesWithProgress(*pInfo);
}

void FbxWriterV7Engine::EmitGlobalSettings() {
    // mScene is null when the document is not a scene; such a document gets no GlobalSettings
    // field.
    if (!mScene) return;
    FbxFieldContainer& c = mContainer;
    FbxFieldWriteScope globalSettingsField(c, "GlobalSettings");
    FbxBlockWriteScope globalSettingsBlock(c);
    c.WriteIntField("Version", 1000);
    EmitObjectPropertiesWithProgress(mScene->GetGlobalSettings());
}

// ---------------------------------------------------------------- documents

bool FbxWriterV7Engine::EmitDocumentsSection() {
    FbxFieldContainer& c = mContainer;
    EmitSectionComment(" Documents Description");
    {
        FbxFieldWriteScope documentsField(c, "Documents");
        FbxBlockWriteScope documentsBlock(c);
        c.WriteIntField("Count", static_cast<int>(mDocuments.size()));
        for (size_t i = 0; i < mDocuments.size(); ++i) {
            // Documents after the first carry their own scene info in their record. That of the
            // document being written goes into the header extension.
            EmitDocument(*mDocuments[i], i > 0);
            // Leaving the loop still closes the open block and field through their scopes; Check
            // below then reports the error.
            if (mContainer.GetStatus().Error()) break;
        }
    }
    return Check("out of disk space");
}

void FbxWriterV7Engine::EmitDocument(FbxDocument& pDocument, bool pWithSceneInfo) {
    FbxFieldContainer& c = mContainer;
    FbxFieldWriteScope documentField(c, "Document");
    c.PutLong(IdOf(&pDocument));
    c.PutString(pDocument.GetName());
    c.PutString(pDocument.GetClassTag().FileTypeName(true));
    FbxBlockWriteScope documentBlock(c);
    EmitObjectPropertiesWithProgress(pDocument);
    // A scene without a root node writes 0. IdOf must not be asked here, since it would give null
    // an id of its own.
    if (auto* scene = FbxCast<FbxScene>(&pDocument))
        c.WriteLongField("RootNode", scene->GetRootNode() ? IdOf(scene->GetRootNode()) : 0);
    if (pWithSceneInfo && pDocument.GetDocumentInfo()) EmitSceneInfo(pDocument.GetDocumentInfo());
}

// ---------------------------------------------------------------- definitions

int FbxWriterV7Engine::PluginCount() const {
    // Zero unless a scene is written and both a writer and a manager are known; the count goes
    // into the head of the definitions.
    return mScene && mSettings.mWriter && mManager ? static_cast<int>(FbxManagerPlugins::List(*mManager).size()) : 0;
}

// Decides for each counted type whether its definition gets property templates. It has to run
// after the tally is filled and before EmitDefinitionsSection reads mTemplate.
void FbxWriterV7Engine::SetDefinitionFlags() {
    static const FbxClassId noTemplate[] = {FbxClassId::FindByName("FbxDocumentInfo"),
                                            FbxClassId::FindByName("FbxGlobalSettings"),
                                            FbxClassId::FindByName("FbxDocument")};
    for (const auto& entry : mTally.Entries()) {
        auto& editable = const_cast<FbxWriterV7DefinitionTally::Entry&>(entry);
        editable.mTemplate = true;
        // Only the type's first class is tested, and classes derived from an excluded one are
        // excluded too. A name that was not found is passed over by IsValid.
        for (const FbxClassId& excluded : noTemplate)
            if (excluded.IsValid() && !entry.mClasses.empty() && entry.mClasses.front().IsA(excluded))
                editable.mTemplate = false;
    }
}

// The set is emptied by WriteDocument, so a template counts only for the write that emitted it.
bool FbxWriterV7Engine::TemplateWritten(const FbxClassId& pClass) const {
    return mTemplatesWritten.count(pClass.GetInfo()) != 0;
}

bool FbxWriterV7Engine::EmitDefinitionsSection() {
    FbxFieldContainer& c = mContainer;
    // Progress is measured in objects: the total is the tally's count over all types.
    if (mSettings.mProgress) mSettings.mProgress->SetTotal(static_cast<float>(mTally.Total()));
    mHoldProgress = true;
    EmitSectionComment(" Object definitions");
    FbxPutDefinitions(c, mTally.Total(), PluginCount(), [&] {
        for (const auto& entry : mTally.Entries())
            FbxPutObjectType(c, entry.mTypeName.Buffer(), entry.mCount, [&] {
                // Each class of the type gets its template, so that every
                // object may leave out what its class's template gives the
                // reader.
                if (entry.mTemplate)
                    for (const FbxClassId& tag : entry.mClasses) EmitPropertyTemplate(tag);
            });
    });
    // The hold set at the start of WriteDocument ends here, just before the objects are written.
    mHoldProgress = false;
    return Check("out of disk space");
}

// ---------------------------------------------------------------- object headers

FbxFieldWriteScope FbxWriterV7Engine::EmitObjectHeader(FbxObject& pObject, const char* pTypeName,
                                                       const char* pSubClass) {
    // A missing type name or subclass gives an empty scope and writes nothing. Otherwise the
    // values follow in a fixed order: id, prefixed name, subclass, then the optional pairs
    // ReferenceTo with a name and Doc with an id.
    if (!pTypeName || !pSubClass) return {};
    FbxFieldContainer& c = mContainer;
    FbxFieldWriteScope field(c, pTypeName);
    c.PutLong(IdOf(&pObject));
    c.PutString(pObject.GetTypePrefixedName().Buffer());
    c.PutString(pSubClass);
    if (const FbxObject* referenced = pObject.GetReferencedObject()) {
        // EmitReferencesSection empties this table and hands it on to be filled, so it must run
        // before any object header is written.
        const char* name = mReferenceNames.Find(referenced);
        if (name) {
            c.PutString("ReferenceTo");
            c.PutString(name);
        }
        // Without a name to refer by, the object goes out whole: its
        // properties all stand in its record.
    }
    // An object of the document being written carries no Doc pair. One of another document names
    // its owner by the same id that the owner's Document record holds.
    FbxDocument* owner = pObject.OwningDocument();
    if (owner && owner != mDocument) {
        c.PutString("Doc");
        c.PutLong(IdOf(owner));
    }
    // Handed over still open, so that the caller can add the record's block; the field closes when
    // the caller's scope ends.
    return field;
}

FbxFieldWriteScope FbxWriterV7Engine::EmitObjectHeaderWithTypeName(FbxObject& pObject, const char* pTypeName) {
    const FbxString subClass = pObject.TypeNameText();
    return EmitObjectHeader(pObject, pTypeName, subClass.Buffer());
}

// An empty array writes no field at all, not one of length zero.
void FbxWriterV7Engine::EmitIntArrayField(const char* pName, const FbxLayerElementArray& pArray) {
    const int count = pArray.GetCount();
    if (count <= 0) return;
    // The items as 32-bit integers, whatever type the array holds.
    std::vector<int> values(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) pArray.CopyElementAt(i, &values[static_cast<size_t>(i)], eFbxInt);
    FbxFieldContainer& c = mContainer;
    FbxFieldWriteScope field(c, pName);
    c.PutIntArray(count, values.data());
}

// pValues must hold at least pCount numbers. With none, the field is left out, as for the
// integers.
void FbxWriterV7Engine::EmitDoubleArrayField(const char* pName, int pCount, const double* pValues) {
    if (pCount <= 0 || !pValues) return;
    FbxFieldContainer& c = mContainer;
    FbxFieldWriteScope field(c, pName);
    c.PutDoubleArray(pCount, pValues);
}

// ---------------------------------------------------------------- connections

void FbxWriterV7Engine::EmitConnectionComment(const FbxObject* pSource, const FbxObject& pDestination) {
    // Binary files get no such comments, so the names are not even built. A null source leaves its
    // part empty, and the text then starts with the comma.
    if (mContainer.IsBinary()) return;
    const FbxString source = pSource ? pSource->GetTypePrefixedName() : FbxString();
    const FbxString text = source + ", " + pDestination.GetTypePrefixedName();
    mContainer.WriteComment("");
    mContainer.WriteComment(text.Buffer());
}

bool FbxWriterV7Engine::EmitConnectionsSection() {
    FbxFieldContainer& c = mContainer;
    EmitSectionComment(" Object connections");
    {
        FbxFieldWriteScope connectionsField(c, "Connections");
        FbxBlockWriteScope connectionsBlock(c);
        FbxObjectMap<bool> walked;
        for (FbxDocument* document : mDocuments) {
            const int count = document->GetMemberCount();
            for (int i = 0; i < count; ++i) {
                FbxObject* object = document->GetMember(i);
                // An object that is a member of several documents gets its connections once, under
                // the first document that lists it.
                if (!object || !IsWritten(object) || !walked.Insert(object, true).second) continue;
                EmitObjectConnections(*document, *object);
            }
        }
    }
    return Check("out of disk space");
}

// Writes the links coming into pObject, never those going out, so a link is written from its
// destination's side. A record holds the kind, then the source, then the destination: a source
// with id 1001 linked to an object with id 1002 gives "OO", 1001, 1002. O stands at the place of
// an object, P at that of a property, which adds its name after the id.
void FbxWriterV7Engine::EmitObjectConnections(FbxDocument& pDocument, FbxObject& pObject) {
    FbxFieldContainer& c = mContainer;
    // A nested document writes just its link to the document that holds it. Its members are
    // handled when mDocuments reaches it.
    if (FbxCast<FbxDocument>(&pObject)) {
        EmitConnectionComment(&pObject, pDocument);
        FbxFieldWriteScope connectionField(c, "C");
        c.PutString("OO");
        c.PutLong(IdOf(&pObject));
        c.PutLong(IdOf(&pDocument));
        return;
    }
    const bool models = ExportsModels();
    const int64_t id = IdOf(&pObject);
    // Links to objects of other documents are written too: the ids are
    // unique across the whole file.
    for (int i = 0; i < pObject.GetSrcObjectCount(); ++i) {
        FbxObject* source = pObject.GetSrcObject(i);
        // Documents are left out as sources because their link is written by the branch above when
        // they are walked as members.
        if (!source || source == &pObject || !IsWritten(source) || FbxCast<FbxDocument>(source)) continue;
        // With models switched off, the link from an attribute to its node is dropped.
        if (!models && FbxCast<FbxNodeAttribute>(source) && FbxCast<FbxNode>(&pObject)) continue;
        EmitConnectionComment(source, pObject);
        FbxFieldWriteScope connectionField(c, "C");
        c.PutString("OO");
        c.PutLong(IdOf(source));
        c.PutLong(id);
    }
    // Most objects have no property with sources: their trees are not walked.
    const FbxPropertyStore* store = pObject.RootProperty.Store();
    // The store is followed only after the root property has proved valid, so the order of the two
    // tests matters.
    const bool walk = pObject.RootProperty.IsValid() && store->HasPropertySources();
    FbxProperty::State state;
    // GetState both fills state and ends the loop: it is false for an invalid property. When there
    // is nothing to walk, the loop starts with an empty property and makes no round.
    for (FbxProperty property = walk ? pObject.RootProperty.FirstInTree() : FbxProperty(); property.GetState(state);
         property = property.NextInTree()) {
        // Most properties have no sources: their names are never built.
        if ((state.mSrcPropertyCount == 0 && state.mSrcObjectCount == 0) ||
            (state.mFlags & FbxPropertyFlags::eNotSavable))
            continue;
        const FbxString name = property.GetHierarchicalName();
        for (int i = 0; i < property.GetSrcPropertyCount(); ++i) {
            const FbxProperty source = property.GetSrcProperty(i);
            FbxObject* owner = source.GetFbxObject();
            if (!owner || !IsWritten(owner) || source.GetFlag(FbxPropertyFlags::eNotSavable)) continue;
            EmitConnectionComment(owner, pObject);
            // The record carries both ends in full: with ids 1001 and 1002 it reads "PP", 1001,
            // the source property's name, 1002, this property's name.
            FbxFieldWriteScope connectionField(c, "C");
            c.PutString("PP");
            c.PutLong(IdOf(owner));
            c.PutString(source.GetHierarchicalName().Buffer());
            c.PutLong(id);
            c.PutString(name.Buffer());
        }
        for (int i = 0; i < property.GetSrcObjectCount(); ++i) {
            FbxObject* source = property.GetSrcObject(i);
            if (!source || !IsWritten(source)) continue;
            // The comment stands before the record, never inside it.
            EmitConnectionComment(source == &pDocument ? nullptr : source, pObject);
            FbxFieldWriteScope connectionField(c, "C");
            // If the source is the document being walked, the record is "EP" and has no source id:
            // it goes straight on to the destination's id and property name. The comment above it
            // likewise gets a null source.
            if (source == &pDocument) {
                c.PutString("EP");
            } else {
                c.PutString("OP");
                c.PutLong(IdOf(source));
            }
            c.PutLong(id);
            c.PutString(name.Buffer());
        }
    }
    // Properties linked to the object as a whole are sources of its root property. Their records
    // name the source property but give just an id for the destination.
    for (int i = 0; i < pObject.RootProperty.GetSrcPropertyCount(); ++i) {
        const FbxProperty source = pObject.RootProperty.GetSrcProperty(i);
        FbxObject* owner = source.GetFbxObject();
        if (!owner || !IsWritten(owner) || source.GetFlag(FbxPropertyFlags::eNotSavable)) continue;
        EmitConnectionComment(owner, pObject);
        FbxFieldWriteScope connectionField(c, "C");
        c.PutString("PO");
        c.PutLong(IdOf(owner));
        c.PutString(source.GetHierarchicalName().Buffer());
        c.PutLong(id);
    }
}

// ---------------------------------------------------------------- references

namespace {

void PutDocumentPath(FbxFieldContainer& pContainer, const FbxDocument& pDocument) {
    FbxFieldWriteScope documentPathField(pContainer, "DocumentPath");
    const FbxArray<FbxDocument*> chain = pDocument.GetDocumentChain();
    // From the outermost document down to this one.
    for (int i = 0; i < chain.GetCount(); ++i) pContainer.PutString(chain[i]->GetBareName().Buffer());
}

}  // namespace

// Gathers the objects that written objects are instances of, grouped by owning document, and
// writes a record for them. It needs the lists of collected objects and must come before the
// objects section, whose headers look up the names in mReferenceNames.
bool FbxWriterV7Engine::EmitReferencesSection() {
    FbxFieldContainer& c = mContainer;
    mReferenceNames.Clear();
    // The documents holding the objects that written objects are instances
    // of, each with those objects, in the order first met.
    FbxReferencedObjects referenced;
    std::unordered_set<const FbxObject*> listed;
    // Instances of T1 and T2 from document D1 and of T3 from D2 give the rows D1 with T1 and T2,
    // then D2 with T3, however many instances share a target.
    auto gather = [&](FbxObject* pObject) {
        FbxObject* target = pObject->GetReferencedObject();
        // A target is marked as listed even if it is then turned down, so its other instances do
        // not test it again.
        if (!target || !listed.insert(target).second) return;
        FbxDocument* owner = target->OwningDocument();
        const bool inside = std::find(mDocuments.begin(), mDocuments.end(), owner) != mDocuments.end();
        // An object of this file that has no record here could not be found
        // by its id: its instances go out whole instead.
        if (!owner || (inside && !IsWritten(target))) return;
        auto at = std::find_if(referenced.begin(), referenced.end(),
                               [&](const auto& pEntry) { return pEntry.first == owner; });
        // The insertion gives back a fresh position; the old one, the end of the list, could not
        // be used for the push below.
        if (at == referenced.end()) at = referenced.insert(referenced.end(), {owner, {}});
        at->second.push_back(target);
    };
    for (const auto& row : mRowObjects)
        for (FbxObject* object : row) gather(object);
    for (FbxObject* object : mGenericObjects) gather(object);

    EmitSectionComment(" Document References");
    FbxReferenceRecordForm form;
    form.mObjectType = [](const FbxDocument& pDocument) { return pDocument.GetClassTag().FileTypeName(true); };
    form.mInternal = [this](const FbxDocument& pDocument) {
        return std::find(mDocuments.begin(), mDocuments.end(), &pDocument) != mDocuments.end();
    };
    // Objects inside the file are found by their id, the others by name.
    form.mPutObject = [this](FbxFieldContainer& pContainer, const FbxObject& pObject, bool pInternal) {
        FbxFieldWriteScope objectField(pContainer, "Object");
        // The prefixed name is put in both cases; an object inside the file has its id before it.
        if (pInternal) pContainer.PutLong(IdOf(&pObject));
        pContainer.PutString(pObject.GetTypePrefixedName().Buffer());
    };
    form.mPutDocumentPath = PutDocumentPath;
    FbxWriteReferenceRecords(c, referenced, mReferenceNames, form);
    return Check("out of disk space");
}

// ---------------------------------------------------------------- takes

bool FbxWriterV7Engine::EmitTakesSection() {
    // A document that is not a scene has no takes, which counts as success.
    if (!mScene) return true;
    FbxFieldContainer& c = mContainer;
    FbxTimeSpan timeline;
    mScene->GetGlobalSettings().GetTimelineDefaultTimeSpan(timeline);
    c.WriteComment("Takes section");
    c.WriteComment(std::string(52, '-').c_str());
    c.WriteComment("");
    {
        FbxFieldWriteScope takesField(c, "Takes");
        FbxBlockWriteScope takesBlock(c);
        const FbxAnimStack* current = mScene->GetCurrentAnimationStack();
        c.WriteStringField("Current", current ? current->GetName() : "");
        const int stacks = mScene->GetMemberCount<FbxAnimStack>();
        for (int i = 0; i < stacks; ++i) {
            FbxAnimStack* stack = mScene->GetMember<FbxAnimStack>(i);
            if (!stack || !stack->GetObjectFlags(FbxObject::eSavable)) continue;
            // A stack named "Default" gets no take, though it can still be the one named in the
            // Current field.
            if (std::string(stack->GetName()) == "Default") continue;
            // Each take spans its own curves: what an earlier take spanned is
            // no part of it.
            FbxTimeSpan span;
            bool animated = false;
            for (int l = 0; l < stack->GetMemberCount<FbxAnimLayer>(); ++l) {
                const FbxAnimLayer* layer = stack->GetMember<FbxAnimLayer>(l);
                for (int n = 0; layer && n < layer->GetMemberCount<FbxAnimCurveNode>(); ++n) {
                    // A curve node widens a span by all four ends: seeded at the
                    // end of time it gives its first key, seeded at the start
                    // its last.
                    const FbxAnimCurveNode* curveNode = layer->GetMember<FbxAnimCurveNode>(n);
                    FbxTimeSpan first(FBXKIT_TIME_INFINITE, FBXKIT_TIME_INFINITE);
                    FbxTimeSpan last(FBXKIT_TIME_MINUS_INFINITE, FBXKIT_TIME_MINUS_INFINITE);
                    // With keys from 10 to 50, first starts at 10 and last stops at 50, and the
                    // interval takes just these two ends. A curve node without an interval is
                    // passed over and does not make the take animated.
                    if (!curveNode->GetAnimationInterval(first) || !curveNode->GetAnimationInterval(last)) continue;
                    const FbxTimeSpan interval(first.GetStart(), last.GetStop());
                    // The first interval replaces the span, since a union would mix in the ends it
                    // was created with. Later ones widen it: 10 to 50 and 30 to 80 give 10 to 80.
                    if (animated)
                        span.UnionAssignment(interval);
                    else
                        span = interval;
                    animated = true;
                }
            }
            // A stack without animated curves falls back to the scene's default timeline.
            if (!animated) span = timeline;
            // A span that runs backwards, from either origin, is replaced by the first second, 0
            // to 1.
            if (span.GetStop() < span.GetStart()) {
                FbxTime second;
                second.SetTime(0, 0, 1);
                span.Set(FbxTime(0), second);
            }
            FbxFieldWriteScope takeField(c, "Take");
            c.PutString(stack->GetName());
            FbxBlockWriteScope takeBlock(c);
            std::string fileName = stack->GetName();
            // Blanks and tabs become underscores in the file name alone: "Take 001" gives
            // "Take_001.tak", while the take keeps its own name.
            for (char& ch : fileName)
                if (ch == ' ' || ch == '\t') ch = '_';
            c.WriteStringField("FileName", (fileName + ".tak").c_str());
            // A stack whose own spans were never set takes what its curves span.
            const bool ownLocal = !stack->LocalStart.IsValueInherited() || !stack->LocalStop.IsValueInherited();
            const bool ownReference =
                !stack->ReferenceStart.IsValueInherited() || !stack->ReferenceStop.IsValueInherited();
            const FbxTimeSpan local = ownLocal ? stack->GetLocalTimeSpan() : span;
            const FbxTimeSpan reference = ownReference ? stack->GetReferenceTimeSpan() : span;
            c.WriteTimeSpanField("LocalTime", local.GetStart(), local.GetStop());
            c.WriteTimeSpanField("ReferenceTime", reference.GetStart(), reference.GetStop());
            // An empty description leaves the Comments field out.
            const FbxString description = stack->Description.Get();
            if (!description.IsEmpty()) c.WriteStringField("Comments", description);
            // Every take shows the scene's preview image.
            if (const FbxDocumentInfo* info = mScene->GetDocumentInfo()) EmitThumbnail(info->GetSceneThumbnail());
        }
    }
    return Check("out of disk space");
}
