// The reading state of one FBX 7 reader and the readers of the file's
// sections. Every section reader walks the active container's fields and
// returns at the field level where it started.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "fbxformat/common/FbxParentLinks.h"
#include "fbxformat/common/FbxReadAhead.h"
#include "fbxformat/common/FbxTemplateObjectMap.h"
#include "fbxformat/common/FbxOwnedObject.h"
#include "fbxformat/fbx7/reader/FbxRecordTypeNames.h"
#include "kit/core/FbxArray.h"
#include "kit/core/FbxClassId.h"
#include "kit/core/FbxPointerMap.h"
#include "kit/core/FbxString.h"
#include "kit/io/FbxIOFileHeaderInfo.h"

class FbxDocument;
class FbxDocumentInfo;
class FbxExternalReferenceList;
class FbxFieldContainer;
class FbxGlobalSettings;
class FbxImporter;
class FbxIOSettings;
class FbxManager;
class FbxNode;
class FbxObject;
class FbxProgressTracker;
class FbxReaderStatistics;
class FbxReaderV7;
class FbxScene;
class FbxStatus;
class FbxTakeDescriptor;
class FbxBinaryChunkPort;

// The objects read so far by their ids in the file: one open table of
// (id, object) slots, so that an id costs no allocation of its own.
class FbxObjectIdTable {
public:
    // Keeps the first object given an id.
    void Emplace(int64_t pId, FbxObject* pObject);
    FbxObject* Find(int64_t pId) const;
    void Erase(int64_t pId);
    // Erases every entry whose object pGone answers true for.
    template <class F>
    void EraseWhere(F pGone) {
        for (Slot& slot : mSlots)
            if (slot.mObject && slot.mObject != Erased() && pGone(slot.mObject)) {
                slot.mObject = Erased();
                --mLive;
                ++mErased;
            }
    }
    void Reserve(size_t pCount);
    void Clear();
    size_t Size() const { return mLive; }

private:
    struct Slot {
        int64_t mId = 0;
        FbxObject* mObject = nullptr;  // null: free; kErased: an entry gone
    };
    static FbxObject* Erased() { return reinterpret_cast<FbxObject*>(uintptr_t(1)); }
    static uint64_t Mix(uint64_t pValue);
    // The slot of the id, or of the free slot that ends its probe.
    size_t Probe(int64_t pId) const;
    void Rehash(size_t pCapacity);

    std::vector<Slot> mSlots;
    size_t mLive = 0;
    size_t mErased = 0;
};
class FbxProperty;
class FbxAudio;
class FbxContainer;
class FbxFileTexture;
class FbxLayeredTexture;
class FbxMediaClip;
class FbxSurfaceMaterial;
class FbxThumbnail;
class FbxVideo;
class FbxMesh;
class FbxNurbs;
class FbxNurbsSurface;
class FbxPatch;
class FbxNurbsCurve;
class FbxTrimNurbsSurface;
class FbxBoundary;
class FbxLine;
class FbxLayerContainer;
class FbxPose;
class FbxCharacter;
class FbxCharacterPose;
struct FbxCharacterLink;
class FbxSelectionNode;
class FbxSkin;
class FbxCluster;
class FbxBlendShapeChannel;
class FbxShape;
class FbxConstraint;
class FbxCache;
class FbxGeometry;

// What the record header of an object in "Objects" says about it.
struct FbxObjectRecord {
    FbxDocument* mOwner = nullptr;
    FbxString mTypeName;
    FbxString mSubClass;
    FbxString mName;
    int64_t mId = 0;
    FbxObject* mReferencedObject = nullptr;
    bool mInScene = false;
};

class FbxReaderV7Engine {
public:
    FbxReaderV7Engine(FbxReaderV7& pReader, FbxManager& pManager, FbxImporter& pImporter, FbxStatus& pStatus);
    ~FbxReaderV7Engine();
    FbxReaderV7Engine(const FbxReaderV7Engine&) = delete;
    FbxReaderV7Engine& operator=(const FbxReaderV7Engine&) = delete;

    // ---- the open file
    using OpenOperation = bool (*)(FbxFieldContainer& pContainer, void* pSource, FbxIOFileHeaderInfo* pHeaderInfo);
    // One container whose record width the header decides; a file handed
    // over with AdoptOpenedFile is read on from instead.
    bool Open(OpenOperation pOpen, void* pSource);
    // Takes over a file opened for this reader by the code that picked it;
    // the next Open reads on from it instead of opening the file again.
    void AdoptOpenedFile(FbxOpenedFile&& pFile) { mHandedFile = std::move(pFile); }
    // Reads the scene information of the header extension pContainer is
    // in, while the open of the code that picks the reader reads the header.
    void AcceptHeaderExtension(FbxFieldContainer& pContainer);
    bool CloseFile();
    bool HasOpenFile() const { return mContainer != nullptr; }
    FbxFieldContainer* GetContainer() const { return mContainer.get(); }
    // The container the section readers walk: the reader's own, or one a
    // caller lent for one call.
    FbxFieldContainer& Active() const { return *mActive; }

    // ---- settings and summary
    bool LoadReadSettingsFrom(FbxFieldContainer* pContainer, bool pParseFileAsNeeded);
    void ParseMainSectionSummary();
    void ParseTakeSummaries();
    void PreReadGlobalSettings(FbxGlobalSettings& pTarget, bool pOpenSection);
    void PreReadDefinitionCounts();

    // ---- reading a document
    bool ReadDocumentFrom(FbxDocument* pDocument, FbxFieldContainer* pContainer);

    // ---- object ids of this read; id 0 is the root node of the scene read
    void RegisterObjectId(int64_t pId, FbxObject* pObject);
    void RegisterObjectInDocument(int64_t pId, FbxObject* pObject, FbxDocument* pOwner);
    FbxObject* FindObjectById(int64_t pId) const;
    // Every id of these objects is forgotten (one pass over the ids).
    void ForgetObjectIds(const std::vector<FbxObject*>& pObjects);

    // ---- property records
    bool ParsePropertiesBlock(FbxObject* pObject);
    bool ParseObjectProperties(FbxObject* pObject);
    // The current "P" record onto the object's property of its name (made
    // when the object has none); pName is room for the name.
    void ReadPropertyRecord(FbxObject& pObject, std::string& pName);
    // The current field's chunked binary value into a sink.
    bool ParseBinaryData(FbxBinaryChunkPort& pSink);
    // The value (and, for user properties, the limits or enumeration items)
    // of the current "P" record by the property's own value type.
    void ReadPropertyValue(FbxProperty& pProperty, bool pUserDefined);
    // The current field's next value as bytes (or doubles) into a buffer of
    // pCount: at most pCount are copied, the rest of the buffer is zero.
    void NextBytesInto(int pCount, uint8_t* pBuffer);
    void NextDoublesInto(int pCount, double* pBuffer);

    // ---- frame sections
    FbxDocumentInfo* ParseSceneInfo();
    FbxDocumentInfo* ParseSceneInfoFields(const char* pType);
    // The "Thumbnail" block of a "SceneInfo"; null when it holds no image.
    FbxThumbnail* ParseSceneInfoThumbnail();
    bool ParseGlobalSettings(FbxGlobalSettings& pSettings);
    bool ParseDocumentsSection(FbxDocument* pDocument);
    bool ParseReferencesSection(FbxDocument* pDocument, FbxExternalReferenceList& pReferences);
    bool ParseDefinitionsSection(FbxDocument* pDocument, std::vector<FbxString>& pObjectTypes);
    bool ParseConnectionsSection(FbxDocument* pDocument);
    // The current "C" record: a link between objects or properties.
    void ReadConnection(FbxDocument* pDocument);
    bool ParseTakesSection(FbxDocument* pDocument);
    bool ParseEmbeddingSection(FbxDocument* pDocument);
    void StripDocumentNamePrefixes(FbxDocument* pDocument);
    FbxObject* CreateInstanceObject(const char* pName, FbxObject* pReferencedObject, const FbxClassId& pClassId);

    // ---- objects
    bool ParseObjectsSection(FbxDocument* pDocument, std::vector<FbxString>& pObjectTypes,
                             FbxExternalReferenceList& pReferences);
    static void OrderObjectTypes(std::vector<FbxString>& pObjectTypes);
    // An object of class pClass for a record: a reference clone of the
    // referenced object when it is of that class and its content can be had,
    // else a new object (of the class registered under pClassName when that
    // one is of pClass); then the template of its class. Null when none.
    FbxObject* CreateTypedObject(const FbxClassId& pClass, const char* pName, FbxObject* pReferencedObject,
                                 const char* pClassName = "");
    template <class T>
    T* CreateTypedObject(const FbxObjectRecord& pRecord, const char* pClassName = "") {
        return static_cast<T*>(CreateTypedObject(T::ClassId, pRecord.mName, pRecord.mReferencedObject, pClassName));
    }
    // Reads the current property block after one progress step; an object
    // the reader keeps is then registered and made a member of its document.
    bool ReadPropertiesAndRegister(FbxObject* pObject, const FbxObjectRecord& pRecord);
    // The document's object through the generic path: resolved class,
    // properties, registration.
    bool ParseGenericObject(const FbxObjectRecord& pRecord);
    // A record without a block: an object of its class with the class's defaults.
    bool ParseBlocklessObject(const FbxObjectRecord& pRecord);

    // ---- models and node attributes
    bool ParseModel(FbxNode& pNode);
    void AddModelName(const char* pName, FbxNode* pNode);
    // Once connections are read: each node read with attributes and no
    // default one gets its default attribute.
    void ChooseDefaultNodeAttributes();
    FbxObject* ParseNodeAttribute(const FbxObjectRecord& pRecord);
    // The class of a node attribute no reader knows: a registered one, else
    // a runtime class derived from the node attribute.
    static FbxClassId ResolveObjectClass(const char* pTypeName, const char* pSubClass, FbxManager& pManager);
    bool ParseMarker(FbxObject& pMarker);
    bool ParseCamera(FbxObject& pCamera);
    bool ParseCameraSwitcherIndices(FbxObject& pSwitcher);

    // ---- references to other documents and scene finishing after a read
    // References: objects of other documents that this file's objects are
    // instances of. The document path of the current block, in its current form (one
    // "DocumentPath" of names) or its older one (nested "Document" fields):
    // the first name, the names joined by "::" and the last name. Texts stay
    // as they are when the block holds neither.
    void ParseDocumentPath(FbxString& pRootName, FbxString& pPath, FbxString& pLastName);
    // Matches the records against pOther's objects and those of the
    // documents inside it; each document is searched once.
    void ResolveExternalReferences(FbxExternalReferenceList& pReferences, FbxDocument* pTarget, FbxDocument* pOther,
                                   bool pExternal);
    // Resolution against every other document the manager holds; the first
    // external record left without object is reported, and the read goes on.
    void ResolveReferencesAcrossDocuments(FbxExternalReferenceList& pReferences, FbxDocument* pTarget);

    // Finishing: turns what the file stored into what the scene model
    // expects; reports nothing and cannot fail.
    void FinishSceneAfterRead(FbxScene& pScene);
    // A switcher's "Camera Index" counts through its own camera names in
    // files and through the scene's cameras in the scene.
    void RemapCameraSwitcherIndices(FbxScene& pScene);
    // The top-level "Switcher" block of older files, for the scene's switcher.
    void ParseSwitcherBlock(FbxScene& pScene);
    // The finishing's own steps.
    // pHint: the entry the node is thought to be at, or -1.
    void ForgetModelName(const FbxNode* pNode, std::ptrdiff_t pHint = -1);
    void TakeProducerCamerasAndSwitchers(FbxScene& pScene);
    // ---- materials, textures, media and embedded files
    bool ParseTexture(FbxFileTexture& pTexture);
    // The material of a record: a clone of pExisting when given, else a new
    // one of the class its shading model names; null when none can be made.
    FbxSurfaceMaterial* ParseMaterial(const char* pName, const char* pSubClass, FbxObject* pExisting);
    bool ParseVideo(FbxVideo& pVideo);
    bool ParseAudio(FbxAudio& pAudio);
    bool ParseContainer(FbxContainer& pContainer);
    void ParseThumbnail(FbxThumbnail& pThumbnail);
    bool ParseLayeredTexture(FbxLayeredTexture& pTexture);
    // The "Consumers" of the current embedded "File": properties that name it.
    void ParseEmbeddedConsumers(const char* pFileName);

    // ---- geometry objects and their layer elements
    // Each runs inside the object's block; false when the object is not to
    // be kept (the status says why).
    bool ParseMesh(FbxMesh& pMesh);
    bool ParseSubdivisionSettings(FbxMesh& pMesh);
    bool ParseNurb(FbxNurbs& pNurbs);
    bool ParseNurbsSurface(FbxNurbsSurface& pSurface);
    bool ParsePatch(FbxPatch& pPatch);
    // The next text value as a patch type code.
    int ParsePatchType();
    bool ParseNurbsCurve(FbxNurbsCurve& pCurve);
    bool ParseTrimNurbsSurface(FbxTrimNurbsSurface& pSurface);
    bool ParseBoundary(FbxBoundary& pBoundary);
    bool ParseLine(FbxLine& pLine);
    // The layer element blocks and "Layer" entries of the current block
    // (a geometry's or a shape's) onto the container's layers.
    bool ParseLayers(FbxLayerContainer& pGeometry);
    static int MappingModeFromName(const char* pName);
    static int ReferenceModeFromName(const char* pName);
    // ---- animation, poses, characters and selections
    // Rows of the object dispatch.
    static bool ReadAnimationCurve(FbxReaderV7Engine& pEngine, const FbxObjectRecord& pRecord);
    static bool ReadPoseRecord(FbxReaderV7Engine& pEngine, const FbxObjectRecord& pRecord);
    static bool ReadSelectionNode(FbxReaderV7Engine& pEngine, const FbxObjectRecord& pRecord);
    // Entries name nodes by the ids of their "Model" records; the scene's
    // root is id 0.
    bool ParsePose(FbxScene& pScene, FbxPose& pPose, bool pBindPose);
    bool ParseSelectionNode(FbxSelectionNode& pNode);
    void ReadCharacterPoseRecord(FbxScene& pScene, const FbxObjectRecord& pRecord);
    static bool ReadCharacterRecord(FbxReaderV7Engine& pEngine, const FbxObjectRecord& pRecord);
    static bool ReadControlSetPlug(FbxReaderV7Engine& pEngine, const FbxObjectRecord& pRecord);
    bool ParseCharacter(FbxCharacter& pCharacter);
    void ParseCharacterLinkGroup(FbxCharacter& pCharacter, int pGroup);
    void ParseCharacterLink(FbxCharacter& pCharacter, int pId);
    void ParseCharacterLinkLimits(FbxCharacterLink& pLink);
    // Files from 7300 hold the pose's nodes and character; older ones a
    // nested scene that stays unread (the pose stays empty, with a warning).
    // False when the record has no "PoseScene" block.
    bool ParseCharacterPose(FbxCharacterPose& pPose);
    // Once connections are read: a layer for every stack without one, and
    // the stack the file names current (else the first) drives evaluation.
    void FinishAnimationAfterRead(FbxScene& pScene);
    // Once takes are read: every curve node driving exactly one property
    // records which part of a transform that property is.
    void BindCurveNodesToPropertyTypes(FbxScene& pScene);
    // ---- deformers, constraints, shapes and caches
    // The records of each kind, in a scene; false passes the record on.
    bool ReadDeformerRecord(const FbxObjectRecord& pRecord);
    bool ReadShapeRecord(const FbxObjectRecord& pRecord);
    bool ReadConstraintRecord(const FbxObjectRecord& pRecord);
    bool ReadCacheRecord(const FbxObjectRecord& pRecord);
    bool ParseSkin(FbxSkin& pSkin);
    bool ParseCluster(FbxCluster& pCluster);
    // The old "Link" field (current) of a geometry record.
    bool ParseLinkCluster(FbxCluster& pCluster);
    bool ParseBlendShapeChannel(FbxBlendShapeChannel& pChannel);
    // False when neither the points nor the normals or layers were read.
    bool ParseShapeGeometry(FbxShape& pShape);
    bool ParseShapeVertices(FbxShape& pShape);
    bool ParseShapeNormals(FbxShape& pShape);
    bool ParseShapeLayers(FbxShape& pShape);
    // The old "Shape" field (current) of a geometry record.
    bool ParseShape(FbxShape& pShape);
    // A geometry record's old "Link" fields (clusters of its skin) and
    // "Shape" fields (targets of one blend shape, a channel each).
    bool ParseGeometryLinks(FbxGeometry& pGeometry);
    bool ParseGeometryShapes(FbxGeometry& pGeometry);
    template <class T>
    T* CreateInDocument(const char* pName);
    bool ParseConstraint(FbxConstraint& pConstraint);
    bool ParseCache(FbxCache& pCache);
    // Once connections are read: every target shape becomes a complete copy
    // of its base with its changes applied; cluster and shape indexes
    // outside their geometry are dropped and reported.
    void FinishShapeImport(FbxDocument* pDocument);
    void CheckClusterIndexes(FbxDocument* pDocument);
    void ApplyShapeElements(FbxGeometry& pBase, FbxShape& pShape);
    // Files before 7.2: each layered texture takes its textures' alphas.
    void ApplyLegacyTextureAlphas(FbxDocument* pDocument);

    // ---- what the reader's slots answer from
    // Made again should its manager have destroyed it.
    FbxGlobalSettings& GetTemporaryGlobalSettings();
    FbxReaderStatistics* GetStatistics() const { return mStatistics.get(); }
    FbxDocumentInfo* GetSceneInfoCopy() const { return mSceneInfoCopy.Get(); }
    FbxArray<FbxTakeDescriptor*>& GetTakeList() { return mTakeList; }
    const FbxTemplateObjectMap& GetTemplates() const { return mTemplates; }
    FbxIOSettings* GetIOSettings() const { return mIOSettings; }
    void SetIOSettings(FbxIOSettings* pSettings) { mIOSettings = pSettings; }
    void SetProgress(FbxProgressTracker* pProgress) { mProgress = pProgress; }
    FbxProgressTracker* GetProgress() const { return mProgress; }
    bool IsOutsideObjects() const { return mOutsideObjects; }
    void SetOpenFlags(bool pReadGlobalSettings, bool pGatherStatistics) {
        mReadGlobalSettingsAtOpen = pReadGlobalSettings;
        mGatherStatisticsAtOpen = pGatherStatistics;
    }
    // The header's scene information picked up at open (null when none).
    FbxDocumentInfo* GetHeaderSceneInfo() const { return mHeaderSceneInfo.Get(); }
    FbxManager& GetManager() const { return mManager; }
    FbxReaderV7& GetReader() const { return mReader; }
    FbxStatus& GetStatus() const { return mStatus; }
    // One progress step named after the object, while objects are read.
    void AdvanceProgress(const FbxObject* pObject);

private:
    // What follows an open, whoever read the header: the settings and
    // counts read ahead, the header given to the importer.
    void FinishOpen(const FbxIOFileHeaderInfo& pHeader);
    FbxDocumentInfo* CopySceneInfo(const FbxDocumentInfo& pInfo);
    void ClearTakeList();
    bool ReadOption(const char* pPath, bool pDefault) const;
    FbxString ReadStringOption(const char* pPath, const char* pDefault) const;
    void StripMemberPrefixes(FbxDocument* pDocument);
    bool ReadObjectRecordHeader(FbxObjectRecord& pRecord, FbxDocument* pTarget, FbxExternalReferenceList& pReferences);
    // What may follow the sub-class: "ReferenceTo" and its reference, "Doc"
    // and the id of the document the object belongs to.
    void ReadObjectRecordTail(FbxObjectRecord& pRecord, FbxExternalReferenceList& pReferences);
    bool ParseGlobalSettingsObject(const FbxObjectRecord& pRecord);
    // Media: the clip's embedded "Content" and the search beside the file.
    bool ParseClip(FbxMediaClip& pClip, FbxString pRelative);
    bool ExtractMediaOptionOn() const;
    // Where a missing media file would be if it lay at its relative name
    // beside the file being read; empty when that cannot be said.

    FbxReaderV7& mReader;
    FbxManager& mManager;
    FbxImporter& mImporter;
    FbxStatus& mStatus;

    std::unique_ptr<FbxFieldContainer> mContainer;
    FbxOpenedFile mHandedFile;
    FbxFieldContainer* mActive = nullptr;
    FbxIOSettings* mIOSettings = nullptr;
    FbxProgressTracker* mProgress = nullptr;

    FbxObjectIdTable mIdToObject;
    // Nodes read for "Model" records, in the order read, with the names
    // they were read under (all in one text). Passes over every node walk
    // them as they lie in memory; name order is taken only where it counts,
    // over the few nodes concerned. A node that goes is cleared, not erased.
    struct ModelEntry {
        FbxNode* mNode = nullptr;
        size_t mNameAt = 0;
        size_t mNameLength = 0;
    };
    std::vector<ModelEntry> mModels;
    std::string mModelNameText;
    std::string_view ModelNameOf(const ModelEntry& pEntry) const {
        return std::string_view(mModelNameText).substr(pEntry.mNameAt, pEntry.mNameLength);
    }

    FbxOwnedObject<FbxDocumentInfo> mHeaderSceneInfo;
    FbxOwnedObject<FbxDocumentInfo> mSceneInfoCopy;
    bool mReadGlobalSettingsAtOpen = false;
    FbxOwnedObject<FbxGlobalSettings> mTemporaryGlobalSettings;
    bool mGatherStatisticsAtOpen = true;
    std::unique_ptr<FbxReaderStatistics> mStatistics;
    FbxTemplateObjectMap mTemplates;
    FbxScene* mScene = nullptr;
    FbxDocument* mDocument = nullptr;
    FbxArray<FbxTakeDescriptor*> mTakeList;
    bool mOutsideObjects = true;
    bool mStop = false;
    // Second parent links the read dropped.
    FbxParentLinks mParentLinks;
    // The data types of the property records' type texts.
    FbxRecordTypeNames mRecordTypes;
};
