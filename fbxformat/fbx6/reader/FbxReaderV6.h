// Reader of FBX 6.x files (file versions 6000 to 6100), binary, ASCII and
// enciphered. Objects are named in the file by their type-prefixed names
// ("Model::Cube") and linked by those names in "Connections".
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fbxformat/common/FbxReaderBeforeV7.h"
#include "fbxformat/common/FbxParentLinks.h"
#include "fbxformat/common/FbxLegacyScenePasses.h"
#include "fbxformat/common/FbxTemplateObjectMap.h"
#include "fbxformat/common/FbxOwnedObject.h"
#include "kit/core/FbxArray.h"
#include "kit/core/FbxClassId.h"
#include "kit/core/FbxDocumentInfo.h"
#include "kit/core/FbxString.h"
#include "kit/core/FbxTypes.h"
#include "kit/scene/FbxAxisSystem.h"
#include "kit/scene/FbxSystemUnit.h"

class FbxCamera;
class FbxCameraStereo;
class FbxCameraSwitcher;
class FbxBoundary;
class FbxCache;
class FbxCluster;
class FbxExternalReferenceList;
class FbxLight;
class FbxMarker;
class FbxNodeAttribute;
class FbxSelectionNode;
class FbxAnimCurveNode;
class FbxAnimLayer;
class FbxAnimStack;
class FbxTakeTimeWarpSet;
class KeyCurveNode;
class FbxCharacter;
struct FbxCharacterLink;
class FbxCharacterPose;
class FbxConstraint;
class FbxExternalReferenceList;
class FbxGeometryWeightedMap;
class FbxPose;
class FbxGeometry;
class FbxNurbs;
class FbxNurbsCurve;
class FbxNurbsSurface;
class FbxPatch;
class FbxShape;
class FbxTrimNurbsSurface;
class FbxLayer;
class FbxLayerElement;
class FbxMesh;
class FbxSubDiv;
class FbxGlobalSettings;
class FbxNode;
class FbxObject;
class FbxProperty;
class FbxReaderStatistics;
class FbxScene;
class FbxTakeDescriptor;
class FbxThumbnail;
class FbxSurfaceMaterial;
class FbxFileTexture;
class FbxLayeredTexture;
class FbxVideo;
class FbxContainer;
class FbxBindingTable;
class FbxBindingTableBase;

class FbxReaderV6 : public FbxReaderBeforeV7 {
public:
    FbxReaderV6(FbxManager& pManager, FbxImporter& pImporter, int pPluginID, FbxStatus& pStatus);
    ~FbxReaderV6() override;

    bool OpenByNameWithFlags(const char* pFileName, int pFlags) override;
    bool LoadReadSettings(bool pParseFileAsNeeded) override { return LoadReadSettingsFrom(nullptr, pParseFileAsNeeded); }
    bool ReadDocument(FbxDocument* pDocument) override;
    bool ReadPluginParameterObject(FbxObject* pObject) override;
    bool QueryAxisAndUnit(FbxAxisSystem* pAxisSystem, FbxSystemUnit* pSystemUnit) override;
    bool QueryStatistics(FbxObjectStatistics* pStatistics) override;
    bool QueryTimeMode(int& pTimeMode) override;
    FbxDocumentInfo* PeekSceneInfo() override { return mSceneInfo.Get(); }
    FbxArray<FbxTakeDescriptor*>* PeekTakeList() override { return &mTakeList; }
    void AttachProgress(FbxProgressTracker* pTracker) override;
    void SetMediaExtractionFolder(const char* pFolder) override;
    void SetEmbeddedMediaHandler(FbxEmbeddedFileCallback* pHandler) override;
    bool LoadReadSettingsFrom(FbxFieldContainer* pContainer, bool pParseFileAsNeeded) override;
    bool ReadDocumentFrom(FbxDocument* pDocument, FbxFieldContainer* pContainer) override;

    // 2 enciphered, 1 binary, 0 ASCII (also with no file open).
    int GetFileForm();

    // ---- section readers; each walks the active container and returns at
    // the field level where it started.
    bool ParseReferencesSection(FbxDocument* pDocument, FbxExternalReferenceList& pReferences);
    bool ParseDefinitionsSection(FbxDocument* pDocument, std::vector<FbxString>& pObjectTypes);
    bool ParseObjectsSection(FbxDocument* pDocument, const std::vector<FbxString>& pObjectTypes,
                             FbxExternalReferenceList& pReferences);
    bool ParseConnectionsSection(FbxDocument* pDocument);
    bool ParseGlobalSettings(FbxGlobalSettings& pSettings);
    FbxDocumentInfo* ParseSceneInfo(const char* pType);
    // The "Thumbnail" field of the current block: a new thumbnail, or null
    // when there is none or it holds no image.
    FbxThumbnail* ParseThumbnail();
    bool ParseSummary(int& pSectionIndex);
    void ParseTakeSummaries();
    void ParseMainSectionSummary();
    // False when the object's block holds no property block.
    bool ParsePropertiesBlock(FbxObject* pObject, bool pReadNodeAttributeProperties);
    bool ParseObjectProperties(FbxObject* pObject, bool pReadNodeAttributeProperties);
    void FinishObjectNames(FbxDocument* pDocument);
    // The passes over the whole scene once its objects and links are read.
    void FinishScene(FbxScene& pScene);
    // Cameras named after the producer cameras become the scene's producer
    // cameras and leave the scene; camera switchers become its switcher.
    void TakeOverProducerCameras(FbxScene& pScene);

    // The object read under a full name in this read, or null.
    FbxObject* FindObject(const char* pFullName) const;

    // ---- geometry readers, each on the block the cursor is in. A mesh
    // whose polygons name points it does not have is refused (false).
    bool ParseMesh(FbxMesh& pMesh);
    bool ParseSubdiv(FbxSubDiv& pSubdiv);
    // Layer elements and "Layer" blocks; always true.
    bool ParseLayers(FbxGeometry& pGeometry);

private:
    struct ObjectHeader {
        FbxDocument* mDocument = nullptr;
        FbxString mType, mSubType, mName, mFullName;
        FbxObject* mReferenced = nullptr;
        FbxExternalReferenceList* mReferences = nullptr;
    };
    using Parser = bool (FbxReaderV6::*)(const ObjectHeader& pHeader);
    struct DispatchRow;
    static const DispatchRow kDispatch[];

    bool Opened(bool pOpened) override;
    bool OpensMainSection() const override { return false; }

    void PreReadGlobalSettings();
    void PreReadDefinitionCounts();
    bool RebuildSummary(bool pReplaceLast);
    // A "Thumbnail" block of the image; nothing for a thumbnail without one.
    void ClearTakeList();
    void ResolveReferences(FbxDocument* pDocument, FbxExternalReferenceList& pReferences);

    // ---- objects
    void ParseObject(const ObjectHeader& pHeader);
    void ParseBlocklessObject(const ObjectHeader& pHeader);
    FbxObject* CreateObject(const FbxClassId& pClass, const ObjectHeader& pHeader, const char* pClassName = "");
    void Record(FbxObject* pObject, const ObjectHeader& pHeader, bool pConnect = true);
    bool ReadPluginParametersRow(const ObjectHeader& pHeader);
    bool ReadSceneInfoRow(const ObjectHeader& pHeader);
    bool ReadModelRow(const ObjectHeader& pHeader);
    bool ReadMaterialRow(const ObjectHeader& pHeader);
    bool ReadGlobalSettingsRow(const ObjectHeader& pHeader);
    bool ReadGenericNodeRow(const ObjectHeader& pHeader);
    bool ReadSelectionSetRow(const ObjectHeader& pHeader);
    bool ReadAnimStackRow(const ObjectHeader& pHeader);
    bool ReadAnimLayerRow(const ObjectHeader& pHeader);
    bool ReadCharacterRow(const ObjectHeader& pHeader);
    bool ReadBindingTableRow(const ObjectHeader& pHeader);
    bool ReadBindingOperatorRow(const ObjectHeader& pHeader);
    template <class T>
    bool ReadVersionedRow(const ObjectHeader& pHeader);
    template <class T>
    bool ReadPlainRow(const ObjectHeader& pHeader);
    bool SkipRow(const ObjectHeader& pHeader);
    bool ReadThumbnailRow(const ObjectHeader& pHeader);
    bool ParseThumbnailFields(FbxThumbnail& pThumbnail);
    bool ReadGenericRow(const ObjectHeader& pHeader);

    // ---- property values
    void ReadPropertyValue(FbxProperty& pProperty, bool pUserDefined);
    bool ReadBlob(std::vector<unsigned char>& pBytes);

    // ---- materials, textures and media
    bool ReadTextureRow(const ObjectHeader& pHeader);
    bool ReadLayeredTextureRow(const ObjectHeader& pHeader);
    bool ReadVideoRow(const ObjectHeader& pHeader);
    bool ReadContainerRow(const ObjectHeader& pHeader);
    bool ReadImplementationRow(const ObjectHeader& pHeader);
    FbxSurfaceMaterial* ParseMaterial(const char* pName, const char* pShadingModel, FbxObject* pInstanceOf);
    bool ParseTexture(FbxFileTexture& pTexture);
    bool ParseLayeredTexture(FbxLayeredTexture& pTexture);
    bool ParseVideo(FbxVideo& pVideo);
    bool ParseContainer(FbxContainer& pContainer);
    bool ParseBindingTable(FbxBindingTable& pTable);
    void ParseBindingEntries(FbxBindingTableBase& pTable);
    // Extracts the block's "Content" field into the media folder (made only
    // when the field is there); on success the names become those of the
    // written file.
    bool ExtractContent(FbxString& pFileName, FbxString& pRelativeName, void* pOwner);
    const char* MediaFolder(bool pCreate);
    bool ExtractMediaOptionOn() const;
    // After the objects: texture names cleaned, and cameras and lights that
    // name a texture's clip take that texture's file.
    bool ResolveTexturePaths(FbxDocument* pDocument);
    void ApplyLayeredTextureAlphas(FbxScene& pScene);
    // Layer elements name materials and textures by their place among the
    // node's: they come to hold them; then the textures move from the
    // layers onto the material properties of their channels.
    void ConvertLayerIndexes(FbxScene& pScene);
    void ConvertLayersToConnections(FbxScene& pScene);

    // Pairs of (object name, node), one per "Model" object, in reading order.
    std::vector<std::pair<FbxString, FbxNode*>> mNodeList;
    // Full object name to the object first read under it.
    FbxLegacyScenePasses::HashedObjectMap mObjectMap;
    // Second parent links the read dropped.
    FbxParentLinks mParentLinks;
    bool mReadGlobalSettingsAtOpen = false;
    bool mGatherStatisticsAtOpen = true;
    FbxAxisSystem mAxisSystem;
    FbxSystemUnit mSystemUnit;
    int mTimeMode = 0;
    std::unique_ptr<FbxReaderStatistics> mStatistics;
    FbxArray<FbxTakeDescriptor*> mTakeList;
    FbxOwnedObject<FbxDocumentInfo> mSceneInfo;
    FbxTemplateObjectMap mTemplateMap;
    FbxProgressTracker* mProgress = nullptr;
    bool mObjectsSectionDone = true;

    // ---- models, node attributes and selections
    // A switcher's camera index and camera names from the block that holds
    // "CameraId" and "CameraIndexName".
    bool ParseCameraSwitcherIndices(FbxCameraSwitcher& pSwitcher);
    void ParseModel(FbxNode& pNode, const ObjectHeader& pHeader);
    // False when "NodeAttributeName" names an object read earlier that is no
    // node attribute. pReadAttributeProperties tells whether the model's
    // "N" properties belong to an attribute read from this block.
    bool ParseNodeAttributeReference(FbxNode& pNode, const ObjectHeader& pHeader, bool& pReadAttributeProperties);
    // The attribute of a sub-type with the fields it keeps beside its
    // property block; null for the sub-types that make none.
    FbxNodeAttribute* ParseNodeAttribute(const FbxString& pSubType, const char* pName, const char* pFullName,
                                         FbxObject* pReferenced);
    bool ParseMarker(FbxMarker& pMarker);
    bool ParseCamera(FbxCamera& pCamera);
    bool ParsePrecompFile(FbxCameraStereo& pCamera);
    void ReadLightFields(FbxLight& pLight);
    void ResetProducerCameras(FbxNode& pNode);
    bool ReadNodeAttributeRow(const ObjectHeader& pHeader);
    bool ReadSelectionNodeRow(const ObjectHeader& pHeader);
    bool ParseSelectionNode(FbxSelectionNode& pNode);
    // Skeleton nodes of older files take the inherit type their writer meant.
    void FixSkeletonInheritType(FbxScene& pScene);

    // The last camera read: producer cameras whose property block moved
    // them take back these vectors. One set per read, so a file never
    // inherits another file's camera.
    struct CameraVectors {
        FbxDouble3 mPosition{0, 0, 0}, mUpVector{0, 0, 0}, mInterestPosition{0, 0, 0};
    };
    CameraVectors mLastCamera;

    // ---- NURBS, patches, curves, trims, boundaries and shapes
public:
    // Each answers false when it found an error (the status says which);
    // the objects row then drops the object.
    bool ParseNurb(FbxNurbs& pNurbs);
    bool ParseNurbsSurface(FbxNurbsSurface& pSurface);
    bool ParsePatch(FbxPatch& pPatch);
    bool ParseNurbsCurve(FbxNurbsCurve& pCurve);
    bool ParseTrimNurbsSurface(FbxTrimNurbsSurface& pSurface);
    bool ParseBoundary(FbxBoundary& pBoundary);
    // The patch type code of the current field's next text.
    int ParsePatchType();
    // The "Shape" fields of the current geometry block; false only when an
    // object cannot be made.
    bool ParseGeometryShapes(FbxGeometry& pGeometry);
    // One "Shape" block into pShape: a full copy of pBase's control points
    // with the offsets applied. False (and the status set) for an index
    // outside pBase's control points.
    bool ParseShape(FbxShape& pShape, FbxGeometry& pBase);
    // Shape weights kept in properties named after the shapes move into
    // the blend-shape channels.
    void ConvertShapesToBlendShapes(FbxScene& pScene);
    void RebuildTrimRegions(FbxScene& pScene);

private:
    bool ReadParametricRow(const ObjectHeader& pHeader);
    bool ParseNurbRow(FbxGeometry& pGeometry);
    bool ParseNurbsSurfaceRow(FbxGeometry& pGeometry);
    bool ParsePatchRow(FbxGeometry& pGeometry);
    bool ParseNurbsCurveRow(FbxGeometry& pGeometry);
    bool ParseTrimNurbsSurfaceRow(FbxGeometry& pGeometry);
    bool ParseBoundaryRow(FbxGeometry& pGeometry);
    void ParseGeometryExtras(FbxGeometry& pGeometry);
    // The document the object being read goes to: a geometry's blend shape
    // and target shapes are made in it.
    FbxDocument* mGeometryDocument = nullptr;
    // ---- deformers and caches
    bool ReadSkinRow(const ObjectHeader& pHeader);
    bool ReadClusterRow(const ObjectHeader& pHeader);
    bool ReadVertexCacheDeformerRow(const ObjectHeader& pHeader);
    bool ReadCacheRow(const ObjectHeader& pHeader);
    bool ParseCluster(FbxCluster& pCluster);
    bool ParseCache(FbxCache& pCache);
    // The old "Link" clusters of the current geometry block, for the
    // geometry readers to call once their own fields are read.
    bool ParseGeometryLinks(FbxGeometry& pGeometry);
    bool ParseLinkCluster(FbxCluster& pCluster);
    // Link clusters joined to the scene and their nodes, indexes outside
    // their geometry dropped.
    void FinishDeformers(FbxScene& pScene);

    // ---- takes, animation channels and scene settings
    // False when a take's content could not be read; the others still are.
    bool ParseTakesSection(FbxDocument* pDocument);
    bool ParseTakeFile(FbxScene& pScene, FbxTakeDescriptor& pTake);
    bool ParseTakeContent(FbxFieldContainer& pContainer, FbxScene& pScene, FbxAnimStack& pStack,
                          FbxTakeDescriptor& pTake);
    void ParseLayerNames(FbxFieldContainer& pContainer, FbxTakeDescriptor& pTake);
    void ParseTimeWarps(FbxFieldContainer& pContainer, FbxScene& pScene);
    void ParseModelChannels(FbxFieldContainer& pContainer, FbxObject& pObject, FbxAnimStack& pStack,
                            bool pInsideTransform);
    void ParseChannelCurves(FbxFieldContainer& pContainer, FbxProperty& pProperty, FbxAnimStack& pStack);
    void CopyLegacyChannels(KeyCurveNode& pLegacy, int pChannels, FbxAnimCurveNode& pCurveNode);
    bool ApplyTakeTimeShift(FbxScene& pScene, FbxAnimStack& pStack, int pKind, FbxTime pOffset);
    void ReleaseTimeWarpMap();
    void ParseVersion5Settings(FbxScene& pScene);
    void ParseAmbientRenderSettings(FbxScene& pScene);
    void ParseFogOptions(FbxScene& pScene);
    void ParseShadowPlanes(FbxScene& pScene);
    void ParseTimelineSettings(FbxScene& pScene);
    void ParseRendererSettings(FbxScene& pScene);
    void ParseSwitcherSection(FbxDocument* pDocument);
    static FbxString RenameProducerCameras(const char* pName);
    // The layer of the take being read that its channels fill first.
    FbxAnimLayer* mTakeLayer = nullptr;
    // The take's time warps by id, as read (owned); channels refer to them.
    std::map<int, KeyCurveNode*> mTimeWarpMap;
    FbxTakeTimeWarpSet* mTakeTimeWarps = nullptr;
    // ---- characters, control set plugs, poses, constraints and weighted maps
    bool ReadControlSetPlugRow(const ObjectHeader& pHeader);
    bool ReadPoseRow(const ObjectHeader& pHeader);
    // False, for the generic row, when the kit has no constraint of the kind.
    bool ReadConstraintRow(const ObjectHeader& pHeader);
    bool ReadGeometryWeightedMapRow(const ObjectHeader& pHeader);
    void ParseCharacter(FbxCharacter& pCharacter);
    void ParseCharacterLinkGroup(FbxCharacter& pCharacter, int pGroup);
    void ParseCharacterLink(FbxCharacter& pCharacter, int pId);
    void ParseCharacterLinkLimits(FbxCharacterLink& pLink);
    // False when the pose has no scene or its scene cannot be read.
    bool ParseCharacterPose(FbxCharacterPose& pPose);
    bool ParsePose(FbxScene& pScene, FbxPose& pPose, bool pBindPose);
    // False when constraints are not to be read.
    bool ParseConstraint(FbxConstraint& pConstraint);
    void ParseGeometryWeightedMap(FbxGeometryWeightedMap& pMap);
    // ---- geometry: meshes, subdivisions, layer elements
    bool ReadMeshRow(const ObjectHeader& pHeader);
    bool ReadSubDivRow(const ObjectHeader& pHeader);
    bool ParseSubdivisionSettings(FbxMesh& pMesh);
    bool ParseMeshVertices(FbxMesh& pMesh);
    bool ParsePolygonVertexIndex(FbxMesh& pMesh);
    bool ParseMeshEdges(FbxMesh& pMesh);
    void LinkSubdivLevels(FbxScene& pScene);
};
