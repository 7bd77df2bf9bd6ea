// Writes one document into an open FBX 7 container: the file sections in
// the order readers expect them, every object through the writer of its
// kind, and the links between the objects written.
//
// Object kinds: FbxWriterV7Objects.cpp holds one table row per kit class
// with a record writer of its own (an engine member declared below, in the
// block of its area). The rows' order is the order of the records in the
// file; an object is written by the row of the most derived class it is
// of. Objects no row takes go out as plain records (header and properties)
// when their file type is one a reader makes back from that alone.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kit/core/FbxArray.h"
#include "kit/core/FbxClassId.h"
#include "kit/core/FbxObjectMap.h"
#include "kit/core/FbxProperty.h"
#include "kit/core/FbxString.h"
#include "fbxformat/common/FbxWriterV7ReferenceNames.h"
#include "fbxformat/container/FbxFieldScopes.h"

class FbxCamera;
class FbxBoundary;
class FbxGeometry;
class FbxGeometryBase;
class FbxLayerContainer;
class FbxLine;
class FbxMesh;
class FbxNurbs;
class FbxNurbsCurve;
class FbxNurbsSurface;
class FbxPatch;
class FbxTrimNurbsSurface;
class FbxCharacter;
class FbxCharacterPose;
class FbxDocument;
class FbxDocumentInfo;
class FbxFieldContainer;
class FbxGeometry;
class FbxShape;
class FbxFormatWriter;
class FbxIOSettings;
class FbxLayerElementArray;
class FbxManager;
class FbxNode;
class FbxNodeAttribute;
class FbxObject;
class FbxProgressTracker;
class FbxPropertyStore;
class FbxScene;
class FbxStatus;
class FbxThumbnail;
class FbxWriterV7ReferenceNames;

// Per FBX type name: how many objects go out under it and which classes
// they are of (each class gets its template).
class FbxWriterV7DefinitionTally {
public:
    struct Entry {
        FbxString mTypeName;
        std::vector<FbxClassId> mClasses;  // in order of first appearance
        int mCount = 0;
        bool mTemplate = true;
    };
    void Clear();
    void Add(const char* pTypeName, const FbxClassId& pClass);
    const Entry* Find(const char* pTypeName) const;
    const std::vector<Entry>& Entries() const { return mEntries; }
    int Total() const { return mTotal; }

private:
    std::vector<Entry> mEntries;
    std::unordered_map<std::string, size_t> mIndex;
    int mTotal = 0;
};

class FbxWriterV7Engine {
public:
    struct Settings {
        int mFileVersion = 7700;
        // The number of the target's version name (201100 to 202000): what
        // the records hold follows it where the file version says too little.
        int mTargetVersion = 202000;
        FbxIOSettings* mIOSettings = nullptr;
        FbxProgressTracker* mProgress = nullptr;
        const char* mPassword = nullptr;  // null or empty: no lock
        // Writes the plug-ins' parameter objects (its WritePluginParameterObject
        // comes back to this engine); null: none are written.
        FbxFormatWriter* mWriter = nullptr;
        // Where what the write had to change on its own is told (the first
        // such note); null: nowhere.
        FbxStatus* mWarnings = nullptr;
    };

    FbxWriterV7Engine(FbxFieldContainer& pContainer, FbxStatus& pStatus);
    FbxWriterV7Engine(FbxFieldContainer& pContainer, FbxStatus& pStatus, const Settings& pSettings);

    // The file's magic, header extension (with the document's information)
    // and the start of its body.
    bool EmitFileHeader(FbxDocument& pDocument);
    // Everything after the header extension; false with the status set when
    // the write failed or was cancelled.
    bool WriteDocument(FbxDocument& pDocument);

    // The header extension's "SceneInfo" object.
    void EmitSceneInfo(FbxDocumentInfo* pInfo);

    // The subclass text of an attribute's record ("LimbNode", "Camera").
    static const char* AttributeSubClass(const FbxNodeAttribute& pAttribute);

    // ---- for the object writers
    FbxFieldContainer& Container() { return mContainer; }
    FbxManager* Manager() const { return mManager; }
    FbxDocument* WrittenDocument() const { return mDocument; }
    int FileVersion() const { return mSettings.mFileVersion; }
    int TargetVersion() const { return mSettings.mTargetVersion; }
    // Shapes go out in their newest form from 201900 on (records of version
    // 101 with layer elements, absolute-mode positions as they are, the
    // "AbsoluteMode" and "LegacyStyle" properties kept); before, as offsets
    // with normals, those two properties left out. The scene preparation
    // and the shape writer both decide here.
    static bool WritesNewestShapes(int pTargetVersion) { return pTargetVersion <= 0 || pTargetVersion >= 201900; }
    // The 2011 form: no shape objects, a geometry's shapes inside its record.
    static bool WritesShapesInsideGeometry(int pTargetVersion) {
        return pTargetVersion > 0 && pTargetVersion <= 201100;
    }
    // An export option of the IO settings, or pDefault without settings.
    bool ExportOption(const char* pName, bool pDefault) const;
    // Tells of something the write changed on its own and went on; only
    // the first note of a write is kept.
    void Warn(int pCode, const char* pFormat, ...);
    // The "Model" export option, read once per write.
    bool ExportsModels();
    // The id the object has in this file (the written scene's root node: 0).
    int64_t IdOf(const FbxObject* pObject);
    // Whether the object has a record (or, for the root node, an id) here.
    bool IsWritten(const FbxObject* pObject) const {
        const ObjectEntry* entry = mObjects.Find(pObject);
        return entry && entry->mWritten;
    }
    bool Stopped() const { return mCancelled; }

    // Starts the object's field: id, type-prefixed name, sub-class text,
    // and what ties it to its referenced object and its document. The caller
    // opens the block; the field finishes when the answered scope ends (an
    // empty scope: nothing was started).
    [[nodiscard]] FbxFieldWriteScope EmitObjectHeader(FbxObject& pObject, const char* pTypeName,
                                                      const char* pSubClass);
    [[nodiscard]] FbxFieldWriteScope EmitObjectHeaderWithTypeName(FbxObject& pObject, const char* pTypeName);
    // A progress step named after the object, then its properties.
    bool EmitObjectPropertiesWithProgress(FbxObject& pObject);
    bool EmitObjectProperties(FbxObject& pObject);
    void EmitPropertyRecord(const FbxProperty& pProperty);
    void EmitPropertyTemplate(const FbxClassId& pClass);
    // A binary value: its size, then its bytes in "BinaryData" pieces.
    void EmitBinaryData(const void* pData, int pSize);
    void EmitIntArrayField(const char* pName, const FbxLayerElementArray& pArray);
    void EmitDoubleArrayField(const char* pName, int pCount, const double* pValues);
    void EmitTypeFlags(const FbxObject* pObject);

    // ---- object record writers: one per row of the object-kind table.
    // Models and node attributes.
    bool EmitModel(FbxObject& pObject);
    bool EmitGeometry(FbxObject& pObject);
    bool EmitNodeAttribute(FbxNodeAttribute* pAttribute);
    bool EmitCameraBody(const FbxCamera& pCamera);
    static bool WritesNodeAttribute(const FbxObject& pObject);
    static bool WritesModel(const FbxObject& pObject);
    // pDecided: each node's answer so far (1 savable, 2 not); pChain: room
    // for the walk up, kept from one node to the next.
    static bool BranchSavable(const FbxNode& pNode, FbxObjectMap<int8_t>& pDecided,
                              std::vector<const FbxNode*>& pChain);
    // Geometry records and their layer elements.
    bool EmitGeometryRecord(FbxObject& pObject);
    bool EmitMesh(FbxMesh& pMesh);
    bool EmitNurb(FbxNurbs& pNurbs);
    bool EmitNurbsSurface(FbxNurbsSurface& pSurface);
    bool EmitPatch(FbxPatch& pPatch);
    bool EmitNurbsCurve(FbxNurbsCurve& pCurve);
    bool EmitTrimNurbsSurface(FbxTrimNurbsSurface& pSurface);
    bool EmitBoundary(FbxBoundary& pBoundary);
    bool EmitLine(FbxLine& pLine);
    bool EmitGeometryCommon(FbxGeometry& pGeometry);
    // The element blocks of a geometry (or shape) and its "Layer" blocks;
    // each element is numbered among the blocks of its kind as they are
    // written, which is how the layers name it. Only the material blocks
    // unless pAllKinds. Whether any element block went out.
    bool EmitLayerBlocks(FbxLayerContainer& pGeometry, bool pAllKinds);
    void EmitControlPoints(const char* pName, const FbxGeometryBase& pGeometry, bool pWithWeight);
    static const char* MappingModeName(int pCode);
    static const char* ReferenceModeName(int pCode);
    // Animation, poses and selections (FbxWriterV7Animation.cpp).
    // Stacks, curve nodes and layers: header and properties.
    bool EmitPlainAnimationObject(FbxObject& pObject);
    bool EmitGeometryWeightedMap(FbxObject& pObject);
    bool EmitAnimationCurve(FbxObject& pObject);
    // Entries name their nodes by the ids of the nodes' "Model" records.
    bool EmitPose(FbxObject& pObject);
    bool EmitSelectionNode(FbxObject& pObject);
    bool EmitSelectionSet(FbxObject& pObject);
    // Constraints, characters, character poses and control set plugs
    // (FbxWriterV7Characters.cpp).
    bool EmitConstraint(FbxObject& pObject);
    bool EmitControlSetPlug(FbxObject& pObject);
    bool EmitCharacterPoseRecord(FbxObject& pObject);
    // The content of a character pose's "PoseScene" block.
    void EmitCharacterPose(FbxCharacterPose& pPose);
    // The body of a character; links count as written when their node is
    // in pScene or they name a template.
    void EmitCharacter(const FbxCharacter& pCharacter, const FbxScene* pScene);
    void EmitCharacterLink(const FbxCharacter& pCharacter, int pId);
    // Plain records: header, "Version" 100, properties.
    bool EmitVersionedObject(FbxObject& pObject);
    // Deformers, target shapes and caches.
    bool EmitSkin(FbxObject& pObject);
    bool EmitCluster(FbxObject& pObject);
    bool EmitBlendShapeChannel(FbxObject& pObject);
    bool EmitVersionedDeformer(FbxObject& pObject);
    bool EmitCache(FbxObject& pObject);
    bool EmitShapeRecord(FbxObject& pObject);
    // The body of a target shape: what differs from its base geometry. With
    // pInsideBase, as a "Shape" field of the base's own record.
    void EmitShape(FbxShape& pShape, bool pInsideBase);
    // The base's points the shape moves; false (none listed, and a warning
    // for the write) when the shape and its base differ in point count.
    bool CollectChangedControlPoints(const FbxGeometry& pBase, const FbxShape& pShape, std::vector<int>& pChanged);
    void EmitShapeVertices(const FbxGeometry& pBase, const FbxShape& pShape, const std::vector<int>& pChanged,
                           bool pAbsolute);
    void EmitShapeNormals(const FbxGeometry& pBase, const FbxShape& pShape, const std::vector<int>& pChanged);
    void EmitShapeAsStored(const FbxShape& pShape, bool pLatest, bool pInsideBase);
    // The oldest form: each channel's first target as a "Shape" field of
    // its base geometry's record.
    void EmitShapesInside(FbxGeometry& pGeometry);
    // The shape's normals, binormals, tangents, colours and UVs in the form
    // that holds only what differs from its base mesh; true when written.
    bool EmitShapeLayerElements(const FbxGeometry& pBase, const FbxShape& pShape);

    // Materials, textures, media clips, containers and thumbnails.
    bool EmitMaterial(FbxObject& pObject);
    bool EmitVideo(FbxObject& pObject);
    bool EmitTexture(FbxObject& pObject);
    bool EmitLayeredTexture(FbxObject& pObject);
    bool EmitProceduralTexture(FbxObject& pObject);
    bool EmitThumbnailObject(FbxObject& pObject);
    bool EmitContainer(FbxObject& pObject);
    bool EmitAudio(FbxObject& pObject);
    // The "Thumbnail" block inside the record being written; nothing for a
    // thumbnail without an image.
    bool EmitThumbnail(FbxThumbnail* pThumbnail);
    static bool WritesThumbnail(const FbxObject& pObject);
    // A media file's name relative to the folder of the file written.
    FbxString WrittenRelativeName(const char* pAbsolute, const char* pRelative);
    // The "Content" field of a clip's record; false (and noted) when the
    // file is nowhere to be found or cannot be embedded.
    bool EmbedMediaFile(const FbxString& pAbsolute, const FbxString& pRelative, FbxObject& pOwner);
    // A user notification (kind 6) naming the file.
    void NoteMissingMedia(const FbxString& pAbsolute);
    bool EmitBindingTable(FbxObject& pObject);

    // ---- collapsing outside objects into the written file
    // Objects of other documents that written objects are instances of are
    // moved, with what they depend on, into mirrors of their documents under
    // a document "Externals" inside the written one, so that the file holds
    // them. False when one cannot be moved (the write then fails).
    bool BeginCollapse(FbxDocument& pDocument);
    // Every moved object goes back to its document and "Externals" goes;
    // runs after every write that began a collapse, whatever its result.
    void EndCollapse();
    ~FbxWriterV7Engine() { EndCollapse(); }

    struct Kind;

private:
    void CollectDocuments(FbxDocument& pDocument, std::vector<FbxDocument*>& pList) const;
    void CollectObjects();
    bool Writable(const FbxObject& pObject) const;
    void SetDefinitionFlags();
    bool Check(const char* pFailure);
    void Step(const FbxObject& pObject);

    void EmitGlobalSettings();
    bool EmitDocumentsSection();
    void EmitDocument(FbxDocument& pDocument, bool pWithSceneInfo);
    bool EmitDefinitionsSection();
    bool EmitObjectsSection();
    void EmitGenericObject(FbxObject& pObject);
    bool EmitConnectionsSection();
    void EmitObjectConnections(FbxDocument& pDocument, FbxObject& pObject);
    void EmitConnectionComment(const FbxObject* pSource, const FbxObject& pDestination);
    bool EmitTakesSection();
    void EmitSectionComment(const char* pTitle);
    bool IsFlaggedGeneric(const FbxObject& pObject) const;
    int PluginCount() const;
    bool EmitReferencesSection();
    bool TemplateWritten(const FbxClassId& pClass) const;
    // pReferenced: the object the written one is an instance of, when its
    // name is written; pState: the property's (read once per property).
    // The nodes of a property tree below its root, in the order of a walk
    // by NextInTree, into mTreeOrder.
    void CollectTreeOrder(const FbxPropertyStore& pStore);
    // Per class template (and whether the class's template is written):
    // for each node index, whether a property an object shares with its
    // class goes out (1), stays out (0) or was not asked yet (-1).
    std::vector<int8_t>* SharedDecisions(const FbxPropertyStore* pClassRoot, bool pWithTemplate);
    bool PropertyGoesOut(const FbxObject* pReferenced, const FbxProperty& pProperty,
                         const FbxProperty::State& pState, const FbxProperty& pTemplateRoot) const;

    FbxFieldContainer& mContainer;
    FbxStatus& mStatus;
    Settings mSettings;
    FbxManager* mManager = nullptr;
    FbxDocument* mDocument = nullptr;
    FbxScene* mScene = nullptr;
    bool mCancelled = false;
    bool mHoldProgress = true;
    int mExportsModels = -1;  // -1: not read yet

    // Per object met: its id (-1 until asked for) and whether it has a record.
    struct ObjectEntry {
        int64_t mId = -1;
        bool mWritten = false;
    };
    FbxObjectMap<ObjectEntry> mObjects;
    using SharedKey = std::pair<const FbxPropertyStore*, bool>;
    std::map<SharedKey, std::vector<int8_t>> mSharedDecisions;
    SharedKey mLastSharedKey{nullptr, false};
    std::vector<int8_t>* mLastShared = nullptr;
    struct TreeFrame {
        const FbxArray<int>* mChildren;
        int mNext;
    };
    std::vector<TreeFrame> mTreeFrames;
    std::vector<int> mTreeOrder;
    int64_t mNullId = -1;
    int64_t mNextId = 1000000;
    std::vector<FbxDocument*> mDocuments;
    // Per table row, then the plain records: the objects in file order.
    std::vector<std::vector<FbxObject*>> mRowObjects;
    std::vector<FbxObject*> mGenericObjects;
    FbxWriterV7DefinitionTally mTally;
    std::unordered_set<const FbxClassIdInfo*> mTemplatesWritten;
    FbxWriterV7ReferenceNames mReferenceNames;

    // ---- collapsing outside objects
    bool CollapseExternals(FbxDocument& pDocument, int pDepth);
    FbxDocument* MirrorDocument(FbxDocument* pOutside, int pDepth = 0);
    void MoveIntoDocument(FbxObject* pObject, FbxDocument* pMirror);
    // The implementations of moved objects that still lie outside follow
    // into the mirrors of their documents (or "Externals").
    bool CollapseImplementations(FbxDocument& pDocument);
    // The mirror's information says where its objects came from.
    void RecordOriginalUrls(FbxDocument& pOutside, FbxDocument& pMirror);

    FbxDocument* mExternals = nullptr;
    FbxDocument* mCollapsedInto = nullptr;
    // Outside documents and their mirrors, in the order made.
    std::vector<std::pair<FbxDocument*, FbxDocument*>> mMirrors;
    // Moved objects and the documents they came from, in the order moved.
    std::vector<std::pair<FbxObject*, FbxDocument*>> mMoved;
    std::unordered_set<const FbxObject*> mMovedSet;
};
