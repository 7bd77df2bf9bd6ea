// Reader of FBX 6.x files (file versions 6000 to 6100), binary, ASCII and
// enciphered. Objects are named in the file by their type-prefixed names
// ("Model::Cube") and linked by those names in "Connections".
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fbxformat/fbx5/FbxReaderBeforeV7.h"
#include "fbxformat/fbx6/FbxTemplateObjectMap.h"
#include "fbxformat/fbx7/reader/FbxOwnedObject.h"
#include "kit/core/FbxArray.h"
#include "kit/core/FbxClassId.h"
#include "kit/core/FbxDocumentInfo.h"
#include "kit/core/FbxString.h"
#include "kit/scene/FbxAxisSystem.h"
#include "kit/scene/FbxSystemUnit.h"

class FbxCharacter;
struct FbxCharacterLink;
class FbxCharacterPose;
class FbxConstraint;
class FbxExternalReferenceList;
class FbxGeometryWeightedMap;
class FbxPose;
class FbxGeometry;
class FbxLayer;
class FbxLayerElement;
class FbxMesh;
class FbxSubDiv;
namespace FbxLayerElementKinds {
struct Kind;
}
class FbxGlobalSettings;
class FbxNode;
class FbxObject;
class FbxProperty;
class FbxReaderStatistics;
class FbxScene;
class FbxTakeDescriptor;
class FbxThumbnail;

class FbxReaderV6 : public FbxReaderBeforeV7 {
public:
    FbxReaderV6(FbxManager& pManager, FbxImporter& pImporter, int pPluginID, FbxStatus& pStatus);
    ~FbxReaderV6() override;

    bool OpenByNameWithFlags(const char* pFileName, int pFlags) override;
    bool CloseFile() override;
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
    using LayerElementList = std::vector<FbxLayerElement*>;

private:
    struct ObjectHeader {
        FbxDocument* mDocument = nullptr;
        FbxString mType, mSubType, mName, mFullName;
        FbxObject* mReferenced = nullptr;
    };
    using Parser = bool (FbxReaderV6::*)(const ObjectHeader& pHeader);
    struct DispatchRow;
    static const DispatchRow kDispatch[];

    bool Opened(bool pOpened) override;
    bool OpensMainSection() const override { return false; }
    FbxFieldContainer* Active() const { return mActive; }
    bool ReadOption(const char* pPath, bool pDefault) const;
    int ReadIntOption(const char* pPath, int pDefault) const;
    FbxString ReadStringOption(const char* pPath, const char* pDefault) const;
    void SetBoolOption(const char* pPath, bool pValue);
    void SetIntOption(const char* pPath, int pValue);
    void SetStringOption(const char* pPath, const char* pValue);

    void PreReadGlobalSettings();
    void PreReadDefinitionCounts();
    bool RebuildSummary(bool pReplaceLast);
    void ClearTakeList();
    void ResolveReferences(FbxDocument* pDocument, FbxExternalReferenceList& pReferences);

    // ---- objects
    void ParseObject(const ObjectHeader& pHeader);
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
    void ParseModel(FbxNode& pNode);

    // ---- property values
    void ReadPropertyValue(FbxProperty& pProperty, bool pUserDefined);
    bool ReadBlob(std::vector<unsigned char>& pBytes);

    FbxFieldContainer* mActive = nullptr;
    // Pairs of (object name, node), one per "Model" object, in reading order.
    std::vector<std::pair<FbxString, FbxNode*>> mNodeList;
    // Full object name to the object first read under it.
    std::map<std::string, FbxObject*> mObjectMap;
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
    void ParseLayerElements(FbxGeometry& pGeometry, const FbxLayerElementKinds::Kind& pKind, const char* pField,
                            LayerElementList& pList);
    bool ParseLayerElementMaterial(FbxGeometry& pGeometry, LayerElementList& pList);
    bool ParseLayerElementOfKind(FbxGeometry& pGeometry, int pType, LayerElementList& pList);
    bool ParseLayerElementUserData(FbxGeometry& pGeometry, LayerElementList& pList);
    bool ParseLayerElementTexture(FbxGeometry& pGeometry, LayerElementList& pList, int pChannel);
    bool ParseLayerElementUV(FbxGeometry& pGeometry, LayerElementList& pList, int pChannel);
    bool KeepIndexedElement(FbxGeometry& pGeometry, FbxLayerElement& pElement);
    void InstallLayerEntry(FbxGeometry& pGeometry, FbxLayer& pLayer, const char* pType, int pTypedIndex,
                           const LayerElementList* pLists, const LayerElementList* pTextures,
                           const LayerElementList* pUVs);
};
