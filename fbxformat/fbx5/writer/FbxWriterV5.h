// Writer of FBX 5 scenes in the older FBX 5 layout (models as top-level
// "Model" fields, no "Definitions" or "Objects"): whole files of version
// 5800 for the target "FBX53_MB55", and the nested scenes in which
// character poses are kept, written into a container another writer has
// open.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "kit/core/FbxArray.h"
#include "kit/core/FbxString.h"
#include "kit/io/FbxFormatWriter.h"
#include "kit/math/FbxVector4.h"

class FbxAnimLayer;
class FbxCamera;
class FbxCameraSwitcher;
class FbxCharacter;
class FbxCluster;
class FbxCharacterControlSet;
class FbxDocumentInfo;
class FbxExporter;
class FbxFileTexture;
class FbxGeometry;
class FbxLight;
class FbxMesh;
class FbxNull;
class FbxNurbs;
class FbxOpticalReference;
class FbxPatch;
class FbxProperty;
class FbxShape;
class FbxSkeleton;
class FbxSurfaceMaterial;
class FbxTexture;
class FbxThumbnail;

class FbxWriterV5 : public FbxFormatWriter {
public:
    // File modes: the file is binary for eBinary and eEncrypted, and
    // enciphered for eEncrypted.
    enum EFileMode { eASCII = 0, eBinary = 1, eEncrypted = 2 };

    FbxWriterV5(FbxManager& pManager, FbxExporter& pExporter, int pPluginID, FbxStatus& pStatus);
    ~FbxWriterV5() override;

    // ---- writer interface
    bool CreateOnUserStream(FbxStream* pStream, void* pStreamData) override;
    bool CreateByName(const char* pFileName) override;
    bool CloseFile() override;
    bool HasOpenFile() const override { return mContainer != nullptr; }
    bool LoadWriteSettings() override { return true; }
    bool WriteDocument(FbxDocument* pDocument) override;
    // Adapts the scene to the target "FBX53_MB55"; nothing is undone
    // afterwards.
    bool PrepareSceneForWrite(FbxScene* pScene) override;
    bool RestoreSceneAfterWrite(FbxScene* pScene) override;
    // No progress is reported, and media are written from their files.
    void AttachProgress(FbxProgressTracker*) override {}
    void SetEmbeddedMediaHandler(FbxEmbeddedFileCallback*) override {}
    bool AcceptsStreams() const override { return true; }
    // pContainer null: the writer's own file (main section, then a summary);
    // otherwise a container another writer has open, left in its block.
    bool WriteDocumentTo(FbxDocument* pDocument, FbxFieldContainer* pContainer) override;

    // Takes effect when the file is created.
    void SetFileMode(int pFileMode) { mFileMode = pFileMode; }
    int GetFileMode() const { return mFileMode; }

    // ---- write sequence and document sections
    bool EmitSummary(FbxDocument* pDocument, int pMediaCount);
    void EmitSceneInfo(FbxDocumentInfo* pSceneInfo);
    bool EmitThumbnail(FbxThumbnail& pThumbnail);

    // ---- properties and connections
    bool EmitProperties(FbxObject& pObject);
    // The "UserProperty" blocks of the node's user-defined properties.
    void EmitUserProperties(FbxNode& pNode);
    void EmitUserPropertyValue(FbxProperty& pProperty);
    // The properties a "Properties" block holds, in its order: the object's
    // own that are not animatable, then those of its node attribute.
    static void ForEachPlainProperty(FbxObject& pObject, const std::function<void(FbxProperty&)>& pVisit);
    static int FindNameIndex(const FbxArray<FbxString>& pNames, const char* pName);
    static void CollectChangedPoints(const FbxArray<FbxVector4>& pPointsA, const FbxArray<FbxVector4>& pPointsB,
                                     FbxArray<int>& pIndices);

    // ---- models
    bool EmitModelTree(FbxNode& pNode);
    bool EmitModel(FbxNode& pNode);
    bool EmitModelShading(FbxNode& pNode);
    bool EmitModelCulling(FbxNode& pNode);
    bool EmitModelLimits(FbxNode& pNode);
    bool EmitAnimatedProperties(FbxNode& pNode);
    bool EmitModelChannels(FbxNode& pNode);
    static bool HasAnimatedPropertyOfType(FbxObject& pObject, const char* pLegacyTypeName);
    static void StripTypeSuffix(FbxString& pName);

    // ---- attributes and cameras
    bool EmitNodeAttribute(FbxNode& pNode);
    bool EmitNull(FbxNull* pNull);
    bool EmitMarker(FbxNode& pNode);
    bool EmitSkeleton(FbxSkeleton& pSkeleton);
    bool EmitSkeletonRoot(FbxSkeleton& pSkeleton);
    bool EmitCamera(FbxCamera& pCamera, bool pWithoutType);
    bool EmitCameraSwitcher(FbxCameraSwitcher& pSwitcher);
    bool EmitLight(FbxLight& pLight);
    bool EmitOpticalMarker(FbxOpticalReference& pReference);

    // ---- takes and settings
    bool EmitTakesSection(FbxScene& pScene);
    bool EmitTakeModel(FbxNode& pNode, FbxAnimLayer& pLayer);
    bool EmitTakeMaterial(FbxObject& pObject, FbxAnimLayer& pLayer, const char* pFieldName, bool pShininess);
    void EmitMaterialAnimation(FbxScene& pScene);
    void EmitVersion5Settings(FbxScene& pScene);
    void EmitRendererSettings(FbxScene& pScene);
    bool EmitSwitcher(FbxScene& pScene);

    // ---- geometry and NURBS
    // Each writes inside the model's open block; nothing for a geometry
    // without control points.
    bool EmitMesh(FbxMesh& pMesh);
    bool EmitGeometryLayer(FbxGeometry& pGeometry);
    // False, writing nothing, when the texture layer cannot be said in
    // the block's terms.
    bool EmitLayerTextureInfo(FbxGeometry& pGeometry, int pTextureLayer);
    bool EmitNormals(FbxGeometry& pGeometry);
    bool EmitMaterialAssignation(FbxGeometry& pGeometry);
    bool EmitPolygonVertexIndex(FbxMesh& pMesh);
    bool EmitGeometryUVInfo(FbxGeometry& pGeometry);
    bool EmitVertexColorInfo(FbxGeometry& pGeometry);
    bool EmitNurb(FbxNurbs& pNurbs);
    bool EmitPatch(FbxPatch& pPatch);
    void EmitPatchTypeName(int pType);
    bool EmitShape(FbxShape& pShape, const char* pName, FbxGeometry& pGeometry);

private:
    FbxFieldContainer& GeometryFields() const { return *mActive; }
    bool EmitMeshTextureIds(FbxMesh& pMesh);
    bool EmitPolygonGroups(FbxMesh& pMesh);

public:
    // ---- materials, media and deformers
    // pClipCount: the number of media written.
    bool EmitMedia(FbxScene& pScene, bool pEmbed, int& pClipCount);
    bool EmitTexture(FbxFileTexture& pTexture);
    bool EmitMaterial(FbxSurfaceMaterial& pMaterial);
    // What a material record holds, each colour already multiplied by its
    // factor.
    struct MaterialValues {
        FbxString mShadingModel;
        double mAmbient[3] = {0, 0, 0};
        double mDiffuse[3] = {0, 0, 0};
        double mSpecular[3] = {0, 0, 0};
        double mEmissive[3] = {0, 0, 0};
        double mShininess = 0;
        double mAlpha = 1;
        double mReflectivity = 0;
    };
    static MaterialValues ComputeMaterialValues(const FbxSurfaceMaterial& pMaterial);
    // False, writing nothing, for a cluster without a link node.
    bool EmitLink(FbxCluster& pCluster);

    // ---- characters, poses, constraints and gobos
    bool EmitCharacter(FbxScene& pScene, int pCharacterIndex);
    bool EmitCharacterLinkGroup(FbxCharacter& pCharacter, int pGroup, FbxScene& pScene, bool pForced);
    bool EmitCharacterLinkOffsets(FbxCharacter& pCharacter, int pLinkId, FbxScene& pScene, bool pForced);
    bool EmitCharacterParams(FbxCharacter& pCharacter);
    bool EmitControlSet(FbxCharacterControlSet& pControlSet, FbxScene& pScene, bool pForced);
    bool EmitControlSetLinkGroup(FbxCharacterControlSet& pControlSet, int pGroup, FbxScene& pScene, bool pForced);
    bool EmitControlSetLink(FbxCharacterControlSet& pControlSet, int pLinkId, FbxScene& pScene);
    bool EmitGobos(FbxScene& pScene);
    // False, with the status set, when a pose's scene could not be written.
    bool EmitCharacterPose(FbxScene& pScene);
    bool EmitPose(FbxScene& pScene);
    bool EmitConstraintsSection(FbxScene& pScene);
    // What the kit's nested export runs: a writer of this class for the
    // exporter writes the scene into the block the container stands in.
    static bool WriteNestedScene(FbxExporter& pExporter, FbxScene& pScene, FbxFieldContainer& pContainer);

private:
    bool WritesBinary() const { return mFileMode == eBinary || mFileMode == eEncrypted; }
    bool WritesEnciphered() const { return mFileMode == eEncrypted; }
    bool ReadOption(const char* pPath, bool pDefault) const;
    FbxString ReadStringOption(const char* pPath, const char* pDefault) const;
    // The container being written: the caller's for a nested write, else
    // the writer's own file.
    FbxFieldContainer* Active() const { return mActive; }
    bool Create(bool pOnStream, const char* pFileName, FbxStream* pStream, void* pStreamData);
    // The sections of the main section, steps in order; false at the first
    // section that failed.
    bool WriteSections(FbxScene& pScene, int& pMediaCount);
    void EmitGenericPersistence(FbxScene& pScene);

    FbxFieldContainer* mContainer = nullptr;  // owned
    FbxFieldContainer* mActive = nullptr;
    FbxExporter& mExporter;
    int mFileMode = eBinary;
    // Which texture and material channels are animated, collected before
    // the takes are written and dropped after them.
    std::map<FbxTexture*, std::vector<uint8_t>> mTextureChannelFlags;
    std::map<FbxSurfaceMaterial*, std::vector<uint8_t>> mMaterialChannelFlags;
};
