// Writes one document into an open FBX 6 container: the document block,
// references, definitions, objects, connections, takes and the version 5
// settings, in the order FBX 6 readers expect them.
//
// Object kinds: FbxWriterV6Objects.cpp holds one table row per kit class
// with an object writer of its own (an engine member declared below, in the
// block of its area). The rows stand in the order of the objects in the
// file; an object is written by the row of the most derived class it is of
// (whose filter, when the row has one, takes it). Objects no row takes go
// out as plain objects (header and properties) when their class is one a
// reader makes back from that alone.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "fbxformat/common/FbxWriterV7ReferenceNames.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "kit/core/FbxArray.h"
#include "kit/animation/FbxTakeDescriptor.h"
#include "kit/core/FbxClassId.h"
#include "kit/core/FbxPointerMap.h"
#include "kit/core/FbxProperty.h"
#include "kit/core/FbxString.h"

class FbxBoundary;
class FbxAnimStack;
class FbxCameraStereo;
class FbxCharacter;
class FbxCharacterPose;
class FbxDocument;
class FbxGeometry;
class FbxLine;
class FbxMesh;
class FbxSubDiv;
class FbxDocumentInfo;
class FbxFieldContainer;
class FbxNurbs;
class FbxNurbsCurve;
class FbxNurbsSurface;
class FbxPatch;
class FbxShape;
class FbxTrimNurbsSurface;
class FbxVector4;
class KeyCurveNode;
class FbxFormatWriter;
class FbxIOSettings;
class FbxManager;
class FbxNode;
class FbxNodeAttribute;
class FbxObject;
class FbxProgressTracker;
class FbxScene;
class FbxStatus;
class FbxThumbnail;

// The object types of the "Definitions" section: per type word, how many
// objects go out under it and the class of the first.
class FbxWriterV6TypeList {
public:
    struct Entry {
        FbxString mTypeName;
        FbxClassId mClass;
        int mCount = 0;
        bool mOwnClass = true;
        // The node class's entry writes the templates of the attributes
        // inside "Model" blocks once.
        bool mAttributeTemplatesDone = false;
    };
    void Clear();
    // False (nothing added) for an empty name.
    bool AddType(const char* pTypeName, const FbxClassId& pClass, bool pOwnClass);
    Entry* Find(const char* pTypeName);
    // Moves the entry to pPosition; a negative one, or one past the end,
    // means the end. Nothing for a name not listed.
    void Move(const char* pTypeName, int pPosition);
    std::vector<Entry>& Entries() { return mEntries; }
    int Total() const { return mTotal; }

private:
    std::vector<Entry> mEntries;
    int mTotal = 0;
};

// An object of a sub-document written inside the written document: where
// it came from and the names it has there and in the file.
struct FbxWriterV6MovedObject {
    FbxObject* mObject = nullptr;
    FbxDocument* mDocument = nullptr;
    FbxString mBareName;
    FbxString mWriteName;
};

class FbxWriterV6Engine {
public:
    struct Settings {
        // "Properties70" blocks and templates, inherited values left out
        // (the "FBX200900v7" target); else "Properties60" and no templates.
        bool mProperties70 = false;
        FbxIOSettings* mIOSettings = nullptr;
        FbxProgressTracker* mProgress = nullptr;
        const char* mPassword = nullptr;  // null or empty: no lock
        // Writes the plug-ins' parameter objects (its WritePluginParameterObject
        // comes back to this engine); null: none are written.
        FbxFormatWriter* mWriter = nullptr;
        // The summary section follows the main one (binary, unenciphered
        // files of the writer's own container).
        bool mSummary = false;
        // Smoothing as hard or smooth edges, one boolean each (the targets
        // before 2009, WritesBooleanSmoothing).
        bool mBooleanSmoothing = false;
        // Where what the write had to leave out on its own is told (the
        // first such note); null: nowhere.
        FbxStatus* mWarnings = nullptr;
    };

    FbxWriterV6Engine(FbxFieldContainer& pContainer, FbxStatus& pStatus, const Settings& pSettings);
    ~FbxWriterV6Engine();
    FbxWriterV6Engine(const FbxWriterV6Engine&) = delete;
    FbxWriterV6Engine& operator=(const FbxWriterV6Engine&) = delete;

    // Everything after the header extension, up to and with the summary;
    // false with the status set when the write failed or was cancelled.
    // Objects of sub-documents are written inside pDocument and go back to
    // their documents, with their names, however the write ends.
    bool WriteDocument(FbxDocument& pDocument);

    // ---- for the object writers
    FbxFieldContainer& Container() { return mContainer; }
    FbxManager* Manager() const { return mManager; }
    FbxDocument* WrittenDocument() const { return mDocument; }
    FbxScene* WrittenScene() const { return mScene; }
    FbxStatus& Status() { return mStatus; }
    bool Properties70() const { return mSettings.mProperties70; }
    bool SkipInheritedValues() const { return mSettings.mProperties70; }
    // An export option of the IO settings, or pDefault without settings.
    bool ExportOption(const char* pName, bool pDefault) const;
    bool Stopped() const { return mCancelled; }
    // False once the status holds an error: the one an emitter set, or "Out
    // of disk space" for a write the file refused.
    bool Check();
    // Tells of something the write left out on its own and went on; only
    // the first note of a write is kept.
    void Warn(int pCode, const char* pFormat, ...);
    // One progress step named after the object while objects are written.
    void Step(const FbxObject& pObject);
    // A section's comment lines (text files only).
    void EmitSectionComment(const char* pTitle);
    // Whether the object is in the file: an object of its own, an attribute
    // inside its node's "Model" block, the root node or the document.
    bool IsWritten(const FbxObject* pObject) const { return mWritten.Contains(pObject); }
    // The node whose attribute's fields are being written, or null.
    FbxNode* CurrentNode() const { return mCurrentNode; }

    // Starts the object's field: the type word, the type-prefixed name, the
    // object's type name text (pSubType null) or pSubType, and "ReferenceTo"
    // with the reference name of the object it instances. An instance whose
    // object has no reference name here goes out whole, its field complete.
    // The caller opens the block; the field finishes when the answered scope
    // ends (an empty scope: nothing was started).
    [[nodiscard]] FbxFieldWriteScope EmitObjectHeader(FbxObject& pObject, const char* pTypeWord,
                                                      const char* pSubType = nullptr);
    // One progress step named after the object, then its property block;
    // a node's block goes on with its attribute's properties, flagged "N".
    bool EmitObjectProperties(FbxObject& pObject);
    // The property block alone.
    bool EmitPropertyBlock(FbxObject& pObject);
    // One "Property" entry; nothing for a property not savable.
    void EmitPropertiesBlock(const FbxProperty& pProperty, bool pNodeAttribute);
    // The class's "PropertyTemplate"; for the node class also those of the
    // attributes written inside "Model" blocks (once per entry).
    void EmitPropertyTemplate(const FbxClassId& pClass, FbxWriterV6TypeList::Entry* pEntry);
    // Grows a work array by pCount elements; a total beyond the 32-bit
    // range the file's counts hold fails the write (false, status set).
    bool GrowIntArray(std::vector<int>& pArray, int64_t pCount);
    // A binary value in the entry being written: its size, then its bytes.
    void EmitBinaryData(const void* pData, int pSize);
    // Header, block, "Version" 100, the properties, end.
    bool EmitVersionedObject(FbxObject& pObject);
    // Header, block, the properties, end.
    bool EmitPlainObject(FbxObject& pObject);
    // The type word an object is written under (its row's or its class's).
    const char* TypeWordOf(const FbxObject& pObject) const;

    // A node attribute written as an object of its own: one that no node
    // holds, or a geometry other than meshes, patches, NURBS and lines.
    static bool IsSeparateGeometry(const FbxObject& pObject);
    static bool IsWrittenAsOwnObject(const FbxObject& pObject);
    // Steps from the object through the objects it instances.
    static int ReferenceChainLength(const FbxObject* pObject);

    // One "PluginParameters" object per extension plug-in of a scene.
    bool EmitPluginParameters();

    // ---- document-level blocks (FbxWriterV6Sections.cpp)
    void EmitSceneInfo(FbxDocumentInfo* pInfo);
    // The "Thumbnail" block inside another block; nothing for size 0.
    bool EmitThumbnailField(FbxThumbnail* pThumbnail);
    bool EmitThumbnail(FbxObject& pObject);
    static bool WritesThumbnail(const FbxWriterV6Engine& pEngine, const FbxObject& pObject);

    // ---- models (FbxWriterV6Models.cpp)
    bool EmitModel(FbxObject& pObject);

    // ---- node attributes: the attribute's own fields inside its node's
    // "Model" block (FbxWriterV6Attributes.cpp).
    void EmitNodeAttributeFields(FbxNode& pNode);
    // The fields of the attribute's kind and its name; "TypeFlags" "Null"
    // alone for none.
    bool EmitNodeAttribute(FbxNodeAttribute* pAttribute);
    // The precomputed file goes into binary files only, with embedded
    // media on.
    void EmitStereoCameraFields(FbxCameraStereo& pCamera, const FbxNode* pNode);
    // Attributes written as objects of their own: header, properties and
    // the attribute's fields.
    static bool WritesNodeAttributeObject(const FbxWriterV6Engine& pEngine, const FbxObject& pObject);
    bool EmitNodeAttributeObject(FbxObject& pObject);

    // ---- selections (FbxWriterV6Selections.cpp)
    bool EmitSelectionNode(FbxObject& pObject);
    bool EmitSelectionSet(FbxObject& pObject);

    // ---- takes (FbxWriterV6Takes.cpp): one "Take" per animation stack,
    // its channels in the legacy curve-node form.
    bool EmitTakesSection();
    bool EmitTimeWarps(FbxScene& pScene, FbxAnimStack& pStack);
    void EmitLayerNames(const FbxAnimStack& pStack);
    bool EmitModelChannels(FbxObject& pObject, FbxAnimStack& pStack);
    static KeyCurveNode* LayeredLegacyNode(const FbxProperty& pProperty, const FbxAnimStack& pStack);
    bool EmitModelTakeBlocks(FbxScene& pScene, FbxAnimStack& pStack);
    static bool HasAnimatedProperty(const FbxObject& pObject, const FbxAnimStack& pStack);
    // The takes as the file describes them (the document's descriptors, or
    // ones made for stacks without, with the spans the file gives them);
    // the summary lists the same. The document's own stay as they were.
    const std::vector<FbxTakeDescriptor>& WrittenTakes() const { return mWrittenTakes; }

    // ---- version 5 settings (FbxWriterV6Settings.cpp): the "Version5"
    // section of a scene.
    bool EmitVersion5Section();
    void EmitVersion5Settings(FbxScene& pScene);
    void EmitAmbientRenderSettings(FbxScene& pScene);
    void EmitFogOptions(FbxScene& pScene);
    void EmitShadowPlanes(FbxScene& pScene);
    void EmitShadowPlanesContent(FbxScene& pScene);
    void EmitTimelineSettings(FbxScene& pScene);
    void EmitRendererSettings(FbxScene& pScene);

    // ---- the object writers of the other kinds: one block per area, each
    // headed by a comment naming its area, with a row per kind in the table
    // of FbxWriterV6Objects.cpp.
    // ---- deformers (FbxWriterV6Deformers.cpp): skins and vertex-cache
    // deformers (version, properties and a skin's accuracy), and clusters.
    bool EmitDeformer(FbxObject& pObject);
    bool EmitCluster(FbxObject& pObject);

    // ---- characters, poses, control set plugs, constraints and weighted
    // maps (FbxWriterV6Characters.cpp, FbxWriterV6Constraints.cpp)
    // Objects the export options keep out of a scene's file.
    bool LeftOutByOptions(const FbxObject& pObject) const;
    bool EmitConstraint(FbxObject& pObject);
    void EmitCharacterFields(FbxCharacter& pCharacter);
    // Refreshes the link's offsets from their mirror properties first.
    void EmitCharacterLink(FbxCharacter& pCharacter, int pId);
    bool EmitCharacterPoseObject(FbxObject& pObject);
    // The nested scene inside the open "PoseScene" block; a scene that
    // cannot be written fails the export.
    void EmitCharacterPose(FbxCharacterPose& pPose);
    bool EmitControlSetPlug(FbxObject& pObject);
    bool EmitPose(FbxObject& pObject);
    bool EmitGeometryWeightedMap(FbxObject& pObject);

    // ---- materials, textures and media (FbxWriterV6Materials.cpp,
    // FbxWriterV6Media.cpp); files are embedded only into binary files
    // with the EMBEDDED option on.
    bool EmitMaterial(FbxObject& pObject);
    bool EmitTexture(FbxObject& pObject);
    bool EmitLayeredTexture(FbxObject& pObject);
    bool EmitVideo(FbxObject& pObject);
    bool EmitContainer(FbxObject& pObject);
    bool EmitImplementation(FbxObject& pObject);
    bool EmitBindingTable(FbxObject& pObject);
    bool EmitBindingOperator(FbxObject& pObject);
    bool Embedding() const;
    void EmitBindingEntries(FbxObject& pTable);
    // Video clips for textures that have none, for the length of the write;
    // afterwards the document is as it was.
    void AddVideosForTextures();
    void RemoveVideosForTextures();
    std::vector<FbxObject*> mVideosForTextures;
    std::vector<std::pair<FbxObject*, FbxString>> mTextureMediaNames;

    struct Kind;

    // ---- geometry: meshes, subdivisions, layer elements
    // (FbxWriterV6Geometry.cpp, FbxWriterV6Layers.cpp). The scene is never
    // changed: conversions the target needs are made on the values written.
    static bool WritesBooleanSmoothing(const FbxString& pTargetVersion);
    bool BooleanSmoothing() const { return mSettings.mBooleanSmoothing; }
    // Nothing for a mesh without control points.
    bool EmitMesh(FbxMesh& pMesh);
    bool EmitLine(FbxLine& pLine);
    bool EmitPolygonVertexIndex(FbxMesh& pMesh);
    // "GeometryVersion", "LevelCount", "CurrentLevel" and "Smoothness".
    bool EmitSubdivFields(FbxSubDiv& pSubdiv);
    // "GeometryVersion", the layer elements and the "Layer" blocks.
    bool EmitGeometryCommon(FbxGeometry& pGeometry);

private:
    // pEdges: the edge list written with a mesh (by-edge smoothing is
    // written against it). pHeldBy: the scene's geometry whose node counts
    // when pGeometry is a copy written in its place.
    bool EmitGeometryLayers(FbxGeometry& pGeometry, const FbxArray<int>* pEdges,
                            const FbxGeometry* pHeldBy = nullptr);

public:
    // ---- NURBS, patches, curves, trims, boundaries and shapes
    // (FbxWriterV6Nurbs.cpp, FbxWriterV6Shapes.cpp): the geometry's fields
    // inside its open block. A surface asking for flips is written from a
    // flipped copy; the scene is left as it was.
    bool EmitNurb(FbxNurbs& pNurbs);
    bool EmitNurbsSurface(FbxNurbsSurface& pSurface);
    bool EmitPatch(FbxPatch& pPatch);
    bool EmitNurbsCurve(FbxNurbsCurve& pCurve);
    // False, writing nothing, without a surface, a boundary in region 0 or
    // a curve in that boundary.
    bool EmitTrimNurbsSurface(FbxTrimNurbsSurface& pSurface);
    // False, writing nothing, for a boundary without curves.
    bool EmitBoundary(FbxBoundary& pBoundary);
    // The patch type's word as the next value of the open field.
    void EmitPatchTypeName(int pType);
    // The first target of every blend-shape channel of the geometry.
    bool EmitGeometryShapes(FbxGeometry& pGeometry);
    // One "Shape" field: the base's control points the shape moves and
    // their offsets through the base's pivot (normal offsets too on meshes).
    bool EmitShapes(FbxShape& pShape, const char* pName, FbxGeometry& pBase);
    // The rows of these kinds, for those written as "Geometry" objects.
    static bool TakesParametricObject(const FbxWriterV6Engine& pEngine, const FbxObject& pObject);
    bool EmitParametricObject(FbxObject& pObject);

private:
    void EmitParametricCommon(FbxGeometry& pGeometry, FbxGeometry& pShapesOf);

    // Sub-documents' objects into the written document and back.
    void FlattenDocuments(FbxDocument& pDocument);
    void CollectMoved(FbxDocument& pDocument, std::vector<FbxWriterV6MovedObject>& pList,
                      std::unordered_set<const FbxDocument*>& pVisited);
    void PutMovedObjectsBack();

    void CollectObjects();
    bool IsGenericClass(const FbxObject& pObject) const;
    int PluginCount() const;

    bool EmitDocumentBlock();
    bool EmitReferencesSection();
    bool EmitDefinitionsSection();
    bool EmitObjectsSection();
    bool EmitConnectionsSection();
    void EmitConnectionList(FbxObject& pObject);
    void EmitObjectLink(FbxObject* pSource, FbxObject& pDestination);
    void EmitObjectLinkField(FbxObject& pSource, FbxObject& pDestination);
    void ReportNodeLinksLeftOut();
    void EmitSummary();

    FbxFieldContainer& mContainer;
    FbxStatus& mStatus;
    Settings mSettings;
    FbxManager* mManager = nullptr;
    FbxDocument* mDocument = nullptr;
    FbxScene* mScene = nullptr;
    FbxNode* mCurrentNode = nullptr;
    bool mCancelled = false;
    bool mObjectsSectionDone = true;
    // Links of nodes to attributes written inside their nodes' "Model"
    // blocks: the file has no record of such an attribute to link to.
    int mNodeLinksLeftOut = 0;
    FbxString mFirstNodeLeftOut;
    FbxString mFirstNodeLeftOutHolder;

    std::vector<FbxWriterV6MovedObject> mMoved;
    bool mMovedBack = true;
    FbxWriterV7ReferenceNames mReferenceNames;
    FbxWriterV6TypeList mTypes;
    // Per table row: the objects in file order; then the plain objects.
    std::vector<std::vector<FbxObject*>> mRowObjects;
    std::vector<FbxObject*> mGenericObjects;
    // Per object written: its type word; the objects written. Open tables,
    // so that an object costs no allocation of its own.
    FbxPointerMap<const char*> mTypeWords;
    FbxPointerMap<bool> mWritten;

    // ---- takes
    std::vector<FbxTakeDescriptor> mWrittenTakes;
    // The take's time warps as written, by id (owned while the take is written).
    std::map<int, KeyCurveNode*> mTimeWarpMap;
};
