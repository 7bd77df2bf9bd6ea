// Materials, file textures and layered textures of an FBX 6 file, and the
// pass that gives a layered texture's inputs the alphas of their textures.

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/fbx6/reader/FbxReaderV6.h"
#include "fbxformat/common/FbxShadingFields.h"
#include "kit/core/FbxManager.h"
#include "kit/scene/FbxScene.h"
#include "kit/shading/FbxLayeredTexture.h"
#include "kit/shading/FbxMaterialConnectionConverter.h"
#include "kit/shading/FbxSurfaceMaterial.h"
#include "kit/shading/FbxTexture.h"

namespace {

// The manager may hold classes under these tags at run time. When it does, materials and file
// textures are made through them instead of the built-in classes. ParseMaterial looks up the first
// itself, while the second is handed to CreateObject.
constexpr const char* kMaterialDefinitionClass = "ZODASurfaceMaterialDefinition";
constexpr const char* kTextureDefinitionClass = "ZODATextureDefinition";

}  // namespace

// A material read once under a name stays; its later copies are passed over
// unread.
bool FbxReaderV6::ReadMaterialRow(const ObjectHeader& pHeader) {
    // True tells ParseObject that the record is dealt with. False would send it on to the generic
    // row, which would make a second object of it.
    if (FindObject(pHeader.mFullName)) return true;
    FbxObject* instanceOf = FbxCast<FbxSurfaceMaterial>(pHeader.mReferenced);
    if (FbxSurfaceMaterial* material = ParseMaterial(pHeader.mName, pHeader.mSubType, instanceOf))
        Record(material, pHeader);
    return true;
}

bool FbxReaderV6::ReadTextureRow(const ObjectHeader& pHeader) {
    auto* texture = FbxCast<FbxFileTexture>(CreateObject(FbxFileTexture::ClassId, pHeader, kTextureDefinitionClass));
    if (!texture) return true;
    ParseTexture(*texture);
    Record(texture, pHeader);
    return true;
}

bool FbxReaderV6::ReadLayeredTextureRow(const ObjectHeader& pHeader) {
    auto* texture = FbxCast<FbxLayeredTexture>(CreateObject(FbxLayeredTexture::ClassId, pHeader));
    if (!texture) return true;
    ParseLayeredTexture(*texture);
    Record(texture, pHeader);
    return true;
}

// The material is made in one of three ways, tried in this order: a reference clone of the
// material it is an instance of, the definition class if the manager knows it, or the built-in
// class that the shading model names. Null means that the chosen way gave no surface material, and
// the caller then records nothing.
FbxSurfaceMaterial* FbxReaderV6::ParseMaterial(const char* pName, const char* pShadingModel, FbxObject* pInstanceOf) {
    FbxFieldContainer& c = *Active();
    FbxManager& manager = GetManager();
    const int version = c.ReadIntField("Version", 100);
    const FbxString subType(pShadingModel ? pShadingModel : "");
    // The sub-type in the record's header wins over the block's own field, and with neither the
    // model is Phong.
    const FbxString model = subType.IsEmpty() ? FbxString(c.ReadStringField("ShadingModel", "Phong")) : subType;

    FbxSurfaceMaterial* material = nullptr;
    // Set only for a model that is none of the known words. "Toon", for example, gives a bare
    // FbxSurfaceMaterial that keeps "Toon" as its ShadingModel.
    bool plain = false;
    if (pInstanceOf) {
        FbxObject* clone = pInstanceOf->MakeClone(FbxObject::eReferenceClone);
        if (!clone) return nullptr;
        material = FbxCast<FbxSurfaceMaterial>(clone);
        if (!material) {
            clone->Destroy();
            return nullptr;
        }
        material->SetInitialName(pName);
        material->SetName(pName);
    } else if (const FbxClassId definition = manager.FindClassTag(kMaterialDefinitionClass); definition.IsValid()) {
        FbxObject* object = manager.CreateObjectByClassTag(definition, pName);
        material = FbxCast<FbxSurfaceMaterial>(object);
        // An object of the wrong class ends the attempt: the built-in classes are not tried after
        // it.
        if (object && !material) object->Destroy();
    } else if (model.CompareNoCase("Phong") == 0 || model.CompareNoCase("Blinn") == 0) {
        material = FbxSurfacePhong::Create(&manager, pName);
    } else if (model.CompareNoCase("Lambert") == 0) {
        material = FbxSurfaceLambert::Create(&manager, pName);
    } else {
        material = FbxSurfaceMaterial::Create(&manager, pName);
        plain = true;
    }
    if (!material) return nullptr;
    // What the file leaves out its template states; an instance has its
    // values from the material it stands for.
    if (!pInstanceOf) mTemplateMap.ApplyTemplate(material);
    // Set after the template, which could otherwise replace the file's word.
    if (plain) material->ShadingModel.Set(model);
    material->MultiLayer.Set(c.ReadIntField("MultiLayer", 0) != 0);
    ParseObjectProperties(material, true);
    // The conversion works on values already read, so it follows the property block. A block
    // without "Version" counts as 100 and is converted; 102 is not. Phong materials pass the cast
    // too, as FbxSurfacePhong derives from FbxSurfaceLambert.
    if (version < 102)
        if (auto* lambert = FbxCast<FbxSurfaceLambert>(material)) ConvertLegacyMaterial(*lambert);
    return material;
}

bool FbxReaderV6::ParseTexture(FbxFileTexture& pTexture) {
    FbxFieldContainer& c = *Active();
    // The flag is false when the container has an embedded file callback, even with the extraction
    // option on.
    ReadTextureNames(c, pTexture, ExtractMediaOptionOn() && !c.HasEmbeddedFileCallback());
    ParseObjectProperties(&pTexture, true);
    ReadTextureMapping(c, pTexture);
    return true;
}

bool FbxReaderV6::ParseLayeredTexture(FbxLayeredTexture& pTexture) {
    FbxFieldContainer& c = *Active();
    c.ReadIntField("Version", 100);
    ReadLayeredTextureModes(c, pTexture);
    return ParseObjectProperties(&pTexture, true);
}

void FbxReaderV6::ApplyLayeredTextureAlphas(FbxScene& pScene) { ApplyConnectedTextureAlphas(pScene); }

void FbxReaderV6::ConvertLayerIndexes(FbxScene& pScene) {
    pScene.ConvertMaterialLayerIndexes();
    pScene.ConvertTextureLayerIndexes();
}

void FbxReaderV6::ConvertLayersToConnections(FbxScene& pScene) {
    FbxMaterialConnectionConverter(GetManager()).LayersToConnections(&pScene);
}
