// Records of materials, file textures and layered textures in FBX 6 files.

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxShadingRecords.h"
#include "fbxformat/fbx6/writer/FbxWriterV6Engine.h"
#include "kit/shading/FbxLayeredTexture.h"
#include "kit/shading/FbxSurfaceMaterial.h"
#include "kit/shading/FbxTexture.h"

// Takes any FbxObject but casts it unchecked, so the caller must pass a surface material. A header
// scope that tests false means there is no record to fill, and that counts as success.
bool FbxWriterV6Engine::EmitMaterial(FbxObject& pObject) {
    auto& material = static_cast<FbxSurfaceMaterial&>(pObject);
    FbxFieldContainer& c = mContainer;
    // Declared outside the inner braces so that it outlives the block scope: the block closes
    // first, then the field.
    const FbxFieldWriteScope field = EmitObjectHeader(material, "Material", "");
    if (!field) return true;
    {
        FbxBlockWriteScope block(c);
        // The shared routine decides where among the material's fields the properties go, and
        // calls back here to write them.
        EmitMaterialFields(c, material, [this](FbxObject& pMaterial) { EmitObjectProperties(pMaterial); });
    }
    return true;
}

bool FbxWriterV6Engine::EmitTexture(FbxObject& pObject) {
    auto& texture = static_cast<FbxFileTexture&>(pObject);
    FbxFieldContainer& c = mContainer;
    // Stays null when the cast finds no file texture behind the reference; the second relative
    // name passed below is then an empty string.
    const auto* ref = FbxCast<FbxFileTexture>(texture.GetReferencedObject());
    const FbxFieldWriteScope field = EmitObjectHeader(texture, "Texture", "");
    if (!field) return true;
    {
        FbxBlockWriteScope block(c);
        // The relative names are those of the file written.
        EmitTextureFields(c, texture, FbxWrittenRelativeName(c, texture.GetFileName(), texture.GetRelativeFileName()),
                          ref ? FbxWrittenRelativeName(c, ref->GetFileName(), ref->GetRelativeFileName()) : FbxString(),
                          [this](FbxObject& pTexture) { EmitObjectProperties(pTexture); });
    }
    return true;
}

bool FbxWriterV6Engine::EmitLayeredTexture(FbxObject& pObject) {
    auto& layered = static_cast<FbxLayeredTexture&>(pObject);
    FbxFieldContainer& c = mContainer;
    const FbxFieldWriteScope field = EmitObjectHeader(layered, "LayeredTexture", "");
    if (!field) return true;
    {
        FbxBlockWriteScope block(c);
        c.WriteIntField("LayeredTexture", 100);
        EmitObjectProperties(layered);
        // Readers take each input's alpha from its texture.
        {
            // One integer per entry, in entry order, so a reader can match modes to inputs by
            // position. With no entries the field is still written, without values.
            FbxFieldWriteScope blendModesField(c, "BlendModes");
            for (int i = 0; i < layered.GetEntryCount(); ++i) c.PutInt(layered.EntryAt(i)->mBlendMode);
        }
    }
    return true;
}
