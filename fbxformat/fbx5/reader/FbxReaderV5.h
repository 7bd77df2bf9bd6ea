// Reader of FBX 5.x files (and of anything older that the field container
// still opens), in both FBX 5 layouts: files before 5.8 keep their models
// as top-level "Model" fields, 5.8 files list objects in "Definitions" and
// "Objects". The plug-in entry also uses it first to learn a file's
// version, since its container makes no version test of its own below
// 7.0. The same class reads the nested scenes in which character poses are
// kept, on a container another reader or writer has open.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fbxformat/common/FbxReaderBeforeV7.h"
#include "fbxformat/common/FbxOwnedObject.h"
#include "kit/core/FbxArray.h"
#include "kit/core/FbxDocumentInfo.h"
#include "kit/core/FbxString.h"

class FbxAnimLayer;
class FbxCamera;
class FbxCameraSwitcher;
class FbxCharacter;
struct FbxCharacterLink;
class FbxCharacterPose;
class FbxCluster;
class FbxConstraint;
class FbxCharacterControlSet;
class FbxFileTexture;
class FbxGeometry;
class FbxMarker;
class FbxMesh;
class FbxNode;
class FbxNurbs;
class FbxObject;
class FbxPatch;
class FbxPose;
class FbxProperty;
class FbxScene;
class FbxShape;
class FbxSurfaceMaterial;
class FbxTakeDescriptor;
class FbxThumbnail;
class FbxVideo;
class KeyCurveNode;

class FbxReaderV5 : public FbxReaderBeforeV7 {
public:
    FbxReaderV5(FbxManager& pManager, FbxImporter& pImporter, int pPluginID, FbxStatus& pStatus);
    ~FbxReaderV5() override;

    // ---- reader interface
    void QueryFileVersion(int& pMajor, int& pMinor, int& pRevision) override;
    bool LoadReadSettings(bool pParseFileAsNeeded) override { return LoadReadSettingsFrom(nullptr, pParseFileAsNeeded); }
    bool ReadDocument(FbxDocument* pDocument) override;
    bool QueryAxisAndUnit(FbxAxisSystem*, FbxSystemUnit*) override { return false; }
    bool QueryStatistics(FbxObjectStatistics*) override { return false; }
    bool QueryTimeMode(int& pTimeMode) override;
    FbxDocumentInfo* PeekSceneInfo() override { return mSceneInfo.Get(); }
    FbxArray<FbxTakeDescriptor*>* PeekTakeList() override { return &mTakeList; }
    // The FBX 5 reader reports no progress.
    void AttachProgress(FbxProgressTracker*) override {}
    void SetMediaExtractionFolder(const char* pFolder) override;
    void SetEmbeddedMediaHandler(FbxEmbeddedFileCallback* pHandler) override;
    bool OpenByNameAlias(const char* pFileName) { return OpenByName(pFileName); }
    // pContainer null: the reader's own open file; otherwise a container
    // another reader or writer has open, which is left as it was given.
    bool LoadReadSettingsFrom(FbxFieldContainer* pContainer, bool pParseFileAsNeeded) override;
    bool ReadDocumentFrom(FbxDocument* pDocument, FbxFieldContainer* pContainer) override;
    // 2 enciphered, 1 binary, 0 ASCII (also with no file open).
    int GetFileForm();

    // ---- read sequence and document sections
    using ObjectTypeList = std::vector<FbxString>;
    // Sets the container's layout flag from the file version (and, for
    // 5.8.0 files, from the presence of "Definitions").
    void OpenDefinitionsSection(bool pOpenMainSection);
    bool ParseSummary(int& pSectionIndex);
    void ParseMainSectionSummary();
    void ParseTakeSummaries();
    bool RebuildSummary(int pSectionFlag);
    FbxDocumentInfo* ParseSceneInfoField();
    FbxDocumentInfo* ParseSceneInfo(const char* pType);
    FbxThumbnail* ParseThumbnail();
    void ParseCharacterPersistence(FbxScene& pScene);
    bool ParseDefinitionsSection(FbxDocument* pDocument, ObjectTypeList& pObjectTypes);
    bool ParseObjectsSection(FbxDocument* pDocument, const ObjectTypeList& pObjectTypes);
    bool ParseObject(FbxDocument* pDocument, const char* pType, const char* pSubType, const char* pName,
                     const char* pFullName);

    // ---- properties and connections
    bool ParseProperties(FbxObject& pObject);
    bool ParseUserProperties(FbxNode& pNode);
    bool ParseConnectionsSection();

    // ---- models
    bool ParseModel(FbxNode& pNode);
    bool ParseModelLimits(FbxNode& pNode);
    bool ParseModelPivots(FbxNode& pNode);
    // The channel of pProperty's name in pChannels goes to the property:
    // its default value, and with pDefaultsOnly false its curves too.
    void ApplyChannelToProperty(KeyCurveNode& pChannels, FbxProperty& pProperty, bool pDefaultsOnly);
    // False after reporting "Malformed scene graph".
    bool CheckSceneGraph(FbxNode& pRootNode);
    void ResolveClusterLinks(FbxNode& pRootNode, FbxNode& pStartNode);
    void MergeDuplicateTextures(FbxScene& pScene);
    void MergeDuplicateMaterials(FbxScene& pScene);

    // ---- attributes and cameras
    bool ParseNodeAttribute(FbxNode& pNode);
    bool ParseMarker(FbxMarker& pMarker);
    bool ParseCamera(FbxCamera& pCamera);
    void ParseCameraSwitcherIndices(FbxCameraSwitcher& pSwitcher);
    void LinkCameraSwitcherCameras(FbxScene& pScene);

    // ---- takes and settings
    bool ParseTakesSection(FbxScene& pScene);
    bool ParseTakeFile(FbxScene& pScene, FbxTakeDescriptor& pTake);
    bool ParseTakeContent(FbxFieldContainer& pContainer, FbxScene& pScene, FbxTakeDescriptor& pTake);
    void ParseObjectTakeData(FbxFieldContainer& pContainer, FbxObject& pObject);
    // Without animation import: the nodes take the current take's values
    // (where files keep a node's placement only there), without curves.
    void ParseCurrentTakeValues(FbxScene& pScene);
    FbxNode* FindTakeEntryNode(const FbxString& pWritten, bool pOldLayout) const;
    bool ApplyTakeTimeShift(FbxScene& pScene, FbxTakeDescriptor& pTake);
    void ParseVersion5Settings(FbxScene& pScene);
    void ParseTimelineSettings(FbxScene& pScene);
    void ParseRendererSettings(FbxScene& pScene);
    FbxString RenameProducerCameras(const char* pName);

    // ---- geometry and NURBS
    // False when the mesh is refused: its polygons name points it does not
    // have, or the file is corrupt.
    bool ParseMesh(FbxMesh& pMesh);
    bool ParseGeometryLayer(FbxGeometry& pGeometry);
    bool ParseGeometryLinks(FbxGeometry& pGeometry);
    bool ParseGeometryShapes(FbxGeometry& pGeometry);
    // False when a mode is not accepted or an id is out of range.
    bool ParseLayerTextureInfo(FbxGeometry& pGeometry, int pLayerIndex);
    bool ParsePolygonGroups(FbxGeometry& pGeometry);
    bool ParseVertexColorInfo(FbxGeometry& pGeometry);
    // The 5.8 layout's layer elements and "Layer" blocks.
    bool ParseLayers(FbxGeometry& pGeometry);
    // A mapping code from its FBX 5 name (no "ByEdge"); 0 for any other.
    static int MappingModeFromName(const char* pName);
    bool FillTextureDirectArrays(FbxGeometry& pGeometry);
    bool ParseNurb(FbxNurbs& pNurbs);
    bool ParsePatch(FbxPatch& pPatch);
    int ParsePatchType();
    bool ParseShape(FbxShape& pShape, FbxGeometry& pGeometry);
    // The textures of the model being read, from its "Texture" fields in
    // order: FBX 5 texture ids are positions in it. Emptied as each
    // geometry's reading starts.
    const std::vector<FbxFileTexture*>& ModelTextures() const { return mModelTextures; }
    void ReleaseModelTextures() { mModelTextures.clear(); }

private:
    FbxFieldContainer& GeometryFields() const { return *mActive; }
    bool GeometryCorrupt();
    bool ParseMeshNormals(FbxMesh& pMesh);
    bool ParseMaterialAssignation(FbxMesh& pMesh);
    bool ParseMeshMaterials(FbxMesh& pMesh);
    bool ParseMeshTextureIds(FbxMesh& pMesh);
    bool ParseGeometryUVInfo(FbxMesh& pMesh);
    void ParseParametricTail(FbxGeometry& pGeometry);
    void BoundLayerIndices(FbxGeometry& pGeometry);
    std::vector<FbxFileTexture*> mModelTextures;

public:
    // ---- materials, media and deformers
    bool ParseMaterial(FbxSurfaceMaterial& pMaterial);
    bool ParseTexture(FbxFileTexture& pTexture);
    bool ParseVideo(FbxVideo& pVideo);
    bool ParseMedia(FbxScene& pScene);
    FbxString ReadClipFileName(FbxString* pRelativeName = nullptr);
    FbxString ResolveClipFileName(const char* pFileName, const char* pRelativeFileName);
    static int FindNameIndex(const FbxArray<FbxString>& pNames, const char* pName);
    bool ParseCluster(FbxCluster& pCluster);
    bool ParseLinkCluster(FbxCluster& pCluster);

    // ---- characters, poses, constraints and gobos
    bool ParseCharacters(FbxScene& pScene);
    bool ParseCharacter(FbxCharacter& pCharacter, int& pInputType, int& pInputIndex);
    bool ParseCharacterLinkGroup(FbxCharacter& pCharacter, int pGroup);
    bool ParseCharacterLink(FbxCharacter& pCharacter, int pLinkId);
    bool ParseCharacterLinkLimits(FbxCharacterLink& pLink);
    bool ParseCharacterParams(FbxCharacter& pCharacter);
    bool ParseControlSet(FbxCharacterControlSet& pControlSet);
    bool ParseControlSetLinkGroup(FbxCharacterControlSet& pControlSet, int pGroup);
    bool ParseControlSetLink(FbxCharacterControlSet& pControlSet, int pLinkId);
    bool ParseGobos(FbxScene& pScene);
    // False when it met at least one bind or rest pose.
    bool ParsePose(FbxScene& pScene);
    bool ParsePoseNodes(FbxScene& pScene, FbxPose& pPose, bool pIsBindPose);
    bool ParseCharacterPose(FbxCharacterPose& pCharacterPose);
    bool ParseConstraint(FbxConstraint& pConstraint);
    // Every bind and rest pose of "SceneGenericPersistence", and with
    // pCharacters its character poses too; true when it met a bind or rest
    // pose.
    bool ParsePersistencePoses(FbxScene& pScene, bool pCharacters);
    // What the kit's nested import runs: a reader of this class for the
    // importer reads the scene from the block the container stands in.
    static bool ReadNestedScene(FbxImporter& pImporter, FbxScene& pScene, FbxFieldContainer& pContainer);
    // The node of a model read under that name (name-space prefix dropped);
    // null for none.
    FbxNode* FindModel(const FbxString& pName) const;

private:
    bool OpensMainSection() const override { return false; }

    void ClearTakeList();
    // Steps of the read sequence.
    void ParseSwitcherSection(FbxScene& pScene);
    bool ParseModelSection(FbxScene& pScene, const ObjectTypeList& pObjectTypes);
    void ParseGlobalSettingsSection(FbxScene& pScene);
    void TakeOverProducerCameras(FbxScene& pScene);
    void AssignCameraBackgrounds(FbxScene& pScene);

    // The object dispatcher: one row per kind of object.
    struct ObjectEntry {
        FbxScene& mScene;
        const char* mType;
        const char* mSubType;
        const char* mName;
        const char* mFullName;
    };
    using RowReader = void (FbxReaderV5::*)(const ObjectEntry& pEntry);
    struct DispatchRow {
        const char* mType;
        const char* mSubType;  // null: any
        RowReader mRead;
    };
    static const DispatchRow kDispatch[];
    void Register(const char* pFullName, FbxObject* pObject);
    void ReadSceneInfoRow(const ObjectEntry& pEntry);
    void ReadModelRow(const ObjectEntry& pEntry);
    void ReadMaterialRow(const ObjectEntry& pEntry);
    void ReadTextureRow(const ObjectEntry& pEntry);
    void ReadVideoRow(const ObjectEntry& pEntry);
    void ReadSkinRow(const ObjectEntry& pEntry);
    void ReadClusterRow(const ObjectEntry& pEntry);
    void ReadVertexCacheDeformerRow(const ObjectEntry& pEntry);
    void ReadCacheRow(const ObjectEntry& pEntry);
    void ReadCharacterPoseRow(const ObjectEntry& pEntry);
    void ReadPoseRow(const ObjectEntry& pEntry);
    void ReadGenericNodeRow(const ObjectEntry& pEntry);
    void ReadConstraintRow(const ObjectEntry& pEntry);
    void ReadCharacterRow(const ObjectEntry& pEntry);
    void ReadControlSetPlugRow(const ObjectEntry& pEntry);
    // The finishing passes over a scene read without failure.
    void FinishScene(FbxScene& pScene);


    // One pair per node created for a "Model" entry, in file order.
    std::vector<std::pair<FbxString, FbxNode*>> mNodeList;
    // "LookAtModel" and "UpVectorModel" references of the models read.
    std::vector<std::pair<FbxString, FbxNode*>> mLookAtTargetList;
    std::vector<std::pair<FbxString, FbxNode*>> mUpVectorTargetList;
    // (texture name, camera) of cameras in files of the older layout.
    std::vector<std::pair<FbxString, FbxCamera*>> mBackgroundTextureList;
    // Every object read, under the name the file gives it; the first
    // object recorded under a name stays.
    std::map<std::string, FbxObject*> mObjectMap;
    FbxArray<FbxTakeDescriptor*> mTakeList;
    FbxOwnedObject<FbxDocumentInfo> mSceneInfo;
    FbxAnimLayer* mCurrentAnimLayer = nullptr;
    // The properties the models' own channels set, and whether the take
    // read stays off them (the current take without animation import).
    std::set<std::pair<const FbxObject*, std::string>> mModelChannelProperties;
    bool mTakeSetsUnstatedOnly = false;
};
