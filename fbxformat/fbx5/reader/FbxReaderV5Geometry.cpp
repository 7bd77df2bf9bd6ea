// Geometry of FBX 5 files: the mesh block of the older layout (with the
// geometry-layer fields that NURBS and patches share), and the layer
// elements of the 5.8 layout.
//
// Ids from the file (materials, texture ids, UV and colour indexes) that
// fall outside what they index become -1, and counts from the file never
// size anything beyond the values the file holds: code that walks the
// geometry later trusts both.

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/fbx5/reader/FbxReaderV5.h"
#include "fbxformat/common/FbxDeformerFields.h"
#include "fbxformat/common/FbxGeometryFields.h"
#include "fbxformat/common/FbxLayerElementFields.h"
#include "fbxformat/common/FbxNurbFields.h"
#include "fbxformat/common/FbxParametricFields.h"
#include "kit/core/FbxDocument.h"
#include "kit/core/FbxStatus.h"
#include "kit/deformers/FbxDeformer.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxNurbs.h"
#include "kit/geometry/FbxPatch.h"
#include "kit/shading/FbxSurfaceMaterial.h"
#include "kit/shading/FbxTexture.h"

namespace {

// The four settings work independently: with materials off, textures, links and shapes are still
// read. Switching one off is no error, so the methods that ask for them still answer true.
constexpr const char* kMaterialOption = "Import|AdvOptGrp|FileFormat|Fbx|Material";
constexpr const char* kTextureOption = "Import|AdvOptGrp|FileFormat|Fbx|Texture";
constexpr const char* kLinkOption = "Import|AdvOptGrp|FileFormat|Fbx|Link";
constexpr const char* kShapeOption = "Import|AdvOptGrp|FileFormat|Fbx|Shape";
// The older layout has no field for other channels, so each texture and UV set it makes goes to
// this one.
constexpr int kDiffuse = FbxLayerElement::eTextureDiffuse;

// ---- the 5.8 layout's layer elements: six kinds, the diffuse channel only

bool ReadsFbx5Kind(int pType) {
    switch (pType) {
        case FbxLayerElement::eMaterial:
        case FbxLayerElement::eNormal:
        case FbxLayerElement::eVertexColor:
        case FbxLayerElement::ePolygonGroup:
        case FbxLayerElement::eTextureDiffuse: return true;
        default: return false;
    }
}

// Names match exactly, with case; null and unknown names give 0. Null is tested first because a
// std::string must not be built from it.
int Fbx5BlendModeFromName(const char* pName) {
    struct Name {
        const char* mText;
        int mMode;
    };
    static constexpr Name kNames[] = {{"Add", 1}, {"Modulate", 2}, {"Modulate2", 3}, {"Over", 4}, {"MaxBlend", 31}};
    for (const Name& name : kNames)
        if (pName && std::string(pName) == name.mText) return name.mMode;
    return 0;
}

int Fbx5MappingModeFromName(const char* pName) { return FbxReaderV5::MappingModeFromName(pName); }

// No "NormalsIndex"; otherwise as FBX 6 files.
constexpr FbxLayerElementFields::Dialect kFbx5{&ReadsFbx5Kind, &Fbx5MappingModeFromName, &Fbx5BlendModeFromName,
                                               false,          true,
                                               false,          true,
                                               false};

// ---- the older layout

FbxLayer& FirstLayer(FbxGeometry& pGeometry) {
    // Makes the layer when there is none, so that the reference returned below has something to
    // refer to.
    if (pGeometry.GetLayerCount() == 0) pGeometry.CreateLayer();
    return *pGeometry.GetLayer(0);
}

// New objects of a geometry go where it is: its document, or its manager.
template <class T>
T* CreateBeside(FbxGeometry& pGeometry) {
    FbxDocument* document = pGeometry.GetDocument();
    return document ? FbxCreateObjectIn<T>(document, "") : T::Create(pGeometry.GetFbxManager(), "");
}

// Each index outside [0, pCount) becomes -1.
void BoundIndices(FbxLayerElementArrayTemplate<int>& pIndices, int pCount) {
    // With pCount 3 the indices 0, 3, -5, 2 become 0, -1, -1, 2. With pCount 0, an element without
    // values, all of them become -1.
    int* indices = pIndices.GetArray();
    for (int i = 0; i < pIndices.GetCount(); ++i)
        if (indices[i] < 0 || indices[i] >= pCount) indices[i] = -1;
}

// Accepts null, so callers can pass whatever a layer answers. Direct elements are passed over
// since they do not use indices. Run it only once the direct array is complete: an index that is
// still waiting for its value would be lost as -1.
template <class E>
void BoundElement(E* pElement) {
    if (pElement && pElement->GetReferenceMode() != FbxLayerElement::eDirect)
        BoundIndices(pElement->GetIndexArray(), pElement->GetDirectArray().GetCount());
}

// The current field's integers into pIndices (its previous entries kept
// when pAppend).
void NextIndices(FbxFieldContainer& c, FbxLayerElementArrayTemplate<int>& pIndices, bool pAppend = false) {
    // The size comes from the values the field really holds, not from a count written in the file.
    // When appending 3 values to 4 old ones the array grows to 7 and writing starts at entry 4.
    const int count = c.GetValueCount();
    const int start = pAppend ? pIndices.GetCount() : 0;
    pIndices.SetCount(start + count);
    // Taken after SetCount, since resizing may move the storage.
    int* target = pIndices.GetArray() + start;
    for (int i = 0; i < count; ++i) target[i] = c.NextInt();
}

}  // namespace

// The names stand for mapping modes in layer elements: "ByVertice" means one entry per control
// point. Matching is exact, and null or an unknown name gives eNone. ParseGeometryUVInfo does not
// use this table, because there "ByPolygon" means one entry per polygon vertex.
int FbxReaderV5::MappingModeFromName(const char* pName) {
    struct Name {
        const char* mText;
        int mMode;
    };
    static constexpr Name kNames[] = {{"ByVertice", FbxLayerElement::eByControlPoint},
                                      {"ByPolygonVertex", FbxLayerElement::eByPolygonVertex},
                                      {"ByPolygon", FbxLayerElement::eByPolygon},
                                      {"AllSame", FbxLayerElement::eAllSame}};
    for (const Name& name : kNames)
        if (pName && std::string(pName) == name.mText) return name.mMode;
    return FbxLayerElement::eNone;
}

// Looks at the reader's status rather than at return values, so a helper refuses a mesh by setting
// eInvalidFile. Any other code, such as a dropped pose or an unknown option, does not stop the
// geometry.
bool FbxReaderV5::GeometryCorrupt() { return GetStatus().GetCode() == FbxStatus::eInvalidFile; }

// Reads control points and polygons first, because the later steps size and check their data by
// those counts. After that the layouts part: the newer one has layer elements, the older one loose
// fields that are gathered into layers step by step. False means that the mesh must not be used.
bool FbxReaderV5::ParseMesh(FbxMesh& pMesh) {
    FbxFieldContainer& c = GeometryFields();
    // A file without the field counts as version 0 and so falls under the old texture rule further
    // down.
    const int version = c.ReadIntField("GeometryVersion", 0);
    FbxGeometryFields::ReadVertices(c, pMesh);
    // A polygon naming a point the mesh does not have refuses the mesh.
    if (!FbxGeometryFields::ReadPolygonVertexIndex(c, pMesh, GetStatus())) return false;
    if (!c.IsOldLayout()) {
        // The return values are not looked at here; after each part the status decides whether to
        // go on.
        ParseLayers(pMesh);
        if (GeometryCorrupt()) return false;
        ParseGeometryLinks(pMesh);
        if (GeometryCorrupt()) return false;
        ParseGeometryShapes(pMesh);
        return !GeometryCorrupt();
    }
    // The texture list belongs to one model. Left over entries would let this mesh's texture ids
    // pick textures of the model read before it.
    ReleaseModelTextures();
    // Each step stops the mesh when the file turned out corrupt.
    const std::function<bool()> steps[] = {
        [&] { return ParseMeshNormals(pMesh); },         [&] { return ParsePolygonGroups(pMesh); },
        [&] { return ParseVertexColorInfo(pMesh); },     [&] { return ParseGeometryLayer(pMesh); },
        [&] { return ParseMaterialAssignation(pMesh); }, [&] { return ParseMeshMaterials(pMesh); },
        [&] { return ParseMeshTextureIds(pMesh); },      [&] { return ParseGeometryUVInfo(pMesh); },
    };
    // The order matters. ParseGeometryLayer fills the texture list and the materials,
    // ParseMaterialAssignation then asks whether there are textures, and ParseMeshMaterials drops
    // an element that has no materials by then. The steps' own answers are ignored in favour of
    // the status.
    for (const auto& step : steps) {
        step();
        if (GeometryCorrupt()) return false;
    }
    // Must run before the indices are bounded: it adds the textures that ids refer to, and without
    // them those ids would turn into -1.
    if (version <= 123) FillTextureDirectArrays(pMesh);
    BoundLayerIndices(pMesh);
    return !GeometryCorrupt();
}

// One normal per control point maps by control point, one per polygon
// vertex by polygon vertex; any other count stands for nothing the mesh
// could show.
bool FbxReaderV5::ParseMeshNormals(FbxMesh& pMesh) {
    FbxFieldContainer& c = GeometryFields();
    FbxFieldReadScope field(c, "Normals");
    if (!field) return true;
    // Three values make a normal. On a cube with 8 control points and 24 polygon vertices, 24
    // values give 8 normals by control point and 72 values give 24 by polygon vertex. If both
    // counts of a mesh are equal, the control points win.
    const int count = c.GetValueCount() / 3;
    const auto mapping = count == pMesh.GetControlPointsCount() ? FbxLayerElement::eByControlPoint
                         : count == pMesh.GetPolygonVertexCount() ? FbxLayerElement::eByPolygonVertex
                                                                   : FbxLayerElement::eNone;
    if (count > 0 && mapping != FbxLayerElement::eNone)
        FbxLayerElementFields::NextVectors(c, pMesh.SizeNormalElement(count, mapping)->GetDirectArray());
    return true;
}

// Keeps the group numbers twice, in the first layer's element and on the polygons themselves.
// Geometry that is no mesh has no polygons and passes as a success.
bool FbxReaderV5::ParsePolygonGroups(FbxGeometry& pGeometry) {
    auto* mesh = FbxCast<FbxMesh>(&pGeometry);
    if (!mesh) return true;
    FbxMesh& pMesh = *mesh;
    FbxFieldContainer& c = GeometryFields();
    const int polygons = pMesh.GetPolygonCount();
    if (FbxFieldReadScope field(c, "PolygonGroup"); field) {
        // Only a field with exactly one number per polygon is taken. A shorter or longer one is
        // ignored as a whole, and the polygons get group 0 below.
        if (polygons > 0 && c.GetValueCount() == polygons) {
            FbxLayer& layer = FirstLayer(pMesh);
            if (!layer.GetPolygonGroups()) layer.SetPolygonGroups(FbxLayerElementPolygonGroup::Create(&pMesh, ""));
            FbxLayerElementPolygonGroup* groups = layer.GetPolygonGroups();
            groups->SetMappingMode(FbxLayerElement::eByPolygon);
            // The index array holds the group numbers themselves, with no direct array behind
            // them. For that reason BoundLayerIndices leaves this element alone.
            groups->SetReferenceMode(FbxLayerElement::eIndex);
            NextIndices(c, groups->GetIndexArray());
            for (int p = 0; p < polygons; ++p) pMesh.SetPolygonGroup(p, groups->GetIndexArray().GetAt(p));
            return true;
        }
    }
    for (int p = 0; p < polygons; ++p) pMesh.SetPolygonGroup(p, 0);
    return true;
}

// Colours stand only with one entry (an index, or a value without indices)
// per control point or per polygon vertex; otherwise the element keeps none.
bool FbxReaderV5::ParseVertexColorInfo(FbxGeometry& pGeometry) {
    auto* mesh = FbxCast<FbxMesh>(&pGeometry);
    if (!mesh) return true;
    FbxMesh& pMesh = *mesh;
    FbxFieldContainer& c = GeometryFields();
    FbxLayerElementVertexColor* colors = nullptr;
    std::string mapping;
    {
        // The inner braces close the field and its block before the colours are checked, and
        // colors outlives them because the layer holds the element.
        FbxFieldReadScope info(c, "VertexColorInfo");
        if (!info) return true;
        FbxLayer& layer = FirstLayer(pMesh);
        if (!layer.GetVertexColors()) layer.SetVertexColors(FbxLayerElementVertexColor::Create(&pMesh, ""));
        colors = layer.GetVertexColors();
        FbxBlockReadScope block(c);
        if (block) {
            c.ReadIntField("Version", 0);
            mapping = c.ReadStringField("MappingInformationType", "");
            colors->SetReferenceMode(FbxLayerElement::eIndexToDirect);
            if (FbxFieldReadScope values(c, "Colors"); values)
                FbxLayerElementFields::NextColors(c, colors->GetDirectArray());
            if (FbxFieldReadScope indices(c, "ColorIndex"); indices) NextIndices(c, colors->GetIndexArray());
        }
    }

    auto& direct = colors->GetDirectArray();
    auto& indices = colors->GetIndexArray();
    // Whether the colours are indexed follows from the indices actually read: a missing or empty
    // "ColorIndex" makes the element direct.
    const bool indexed = indices.GetCount() > 0;
    colors->SetReferenceMode(indexed ? FbxLayerElement::eIndexToDirect : FbxLayerElement::eDirect);
    // Stays -1 for a missing or unknown mapping name, which makes the check below clear the
    // colours.
    int expected = -1;
    if (mapping == "ByVertice") {
        colors->SetMappingMode(FbxLayerElement::eByControlPoint);
        expected = pMesh.GetControlPointsCount();
    } else if (mapping == "ByPolygonVertex") {
        colors->SetMappingMode(FbxLayerElement::eByPolygonVertex);
        expected = pMesh.GetPolygonVertexCount();
    }
    // With 4 control points and "ByVertice", 2 colours with 4 indices are kept, while 2 colours
    // without indices are cleared. Only the number of indices is checked here; their values are
    // bounded at the end of ParseMesh.
    if (expected < 0 || direct.GetCount() == 0 || (indexed ? indices.GetCount() : direct.GetCount()) != expected) {
        direct.Clear();
        indices.Clear();
    }
    return true;
}

// Reads what the older layout shares between meshes, NURBS and patches: materials, textures,
// links, shapes and extra texture layers. Textures must come before the "GeometryLayer" blocks,
// whose ids are positions in the texture list.
bool FbxReaderV5::ParseGeometryLayer(FbxGeometry& pGeometry) {
    FbxFieldContainer& c = GeometryFields();
    if (ReadOption(kMaterialOption, true)) {
        for (int i = 0, count = c.CountFieldOccurrences("Material"); i < count; ++i) {
            const FbxFieldReadScope materialField(c, "Material", i);
            if (!materialField) break;
            // Created beside the geometry before its fields are known, so it has to be destroyed
            // when ParseMaterial refuses it.
            FbxSurfacePhong* material = CreateBeside<FbxSurfacePhong>(pGeometry);
            if (material && ParseMaterial(*material)) pGeometry.AddMaterialToLayer(material);
            else if (material) material->Destroy();
        }
    }
    if (ReadOption(kTextureOption, true)) {
        for (int i = 0, count = c.CountFieldOccurrences("Texture"); i < count; ++i) {
            const FbxFieldReadScope textureField(c, "Texture", i);
            if (!textureField) break;
            FbxFileTexture* texture = CreateBeside<FbxFileTexture>(pGeometry);
            // The texture is only listed here, in file order, and not yet put on a layer. The
            // "TextureId" fields read later refer to places in this list.
            if (texture && ParseTexture(*texture)) mModelTextures.push_back(texture);
            else if (texture) texture->Destroy();
        }
    }
    ParseGeometryLinks(pGeometry);
    ParseGeometryShapes(pGeometry);
    const int layerFields = c.CountFieldOccurrences("GeometryLayer");
    // A mesh's first layer is the one its own texture fields fill: extra
    // layers come after it even when nothing else made it.
    if (layerFields > 0 && pGeometry.Is<FbxMesh>()) FirstLayer(pGeometry);
    for (int i = 0; i < layerFields; ++i) {
        const FbxFieldReadScope layerField(c, "GeometryLayer", i);
        if (!layerField) break;
        const FbxBlockReadScope layerBlock(c);
        if (!layerBlock) continue;
        const FbxFieldReadScope infoField(c, "LayerTextureInfo");
        if (!infoField) continue;
        // The new layer is made only once the info block is open, so a "GeometryLayer" field
        // without that block leaves no empty layer behind.
        if (FbxBlockReadScope infoBlock{c}) ParseLayerTextureInfo(pGeometry, pGeometry.CreateLayer());
    }
    // Without extra layers the whole list goes to layer 0 in its own order, so a texture id is
    // also the position in that element.
    if (layerFields == 0 && pGeometry.Is<FbxMesh>())
        for (FbxFileTexture* texture : mModelTextures) pGeometry.AddTextureToLayer(texture, kDiffuse, 0);
    return true;
}

// Walks the link fields with the shared reader and leaves each cluster's own fields to
// ParseLinkCluster. Errors go to the status, which ParseMesh looks at afterwards.
bool FbxReaderV5::ParseGeometryLinks(FbxGeometry& pGeometry) {
    if (!ReadOption(kLinkOption, true)) return true;
    fbxdeformerfields::ReadGeometryLinks(GeometryFields(), pGeometry, pGeometry.GetDocument(), GetStatus(),
                                         [this](FbxCluster& pCluster) { return ParseLinkCluster(pCluster); });
    return true;
}

// Shapes are named after their field's text, as in later files; a
// geometry without "Shape" fields gets no blend shape.
bool FbxReaderV5::ParseGeometryShapes(FbxGeometry& pGeometry) {
    if (!ReadOption(kShapeOption, true)) return true;
    return FbxGeometryFields::ReadGeometryShapes(GeometryFields(), pGeometry, GetStatus(), false, pGeometry.GetDocument(),
                                                 GetManager());
}

bool FbxReaderV5::ParseShape(FbxShape& pShape, FbxGeometry& pBase) {
    return FbxGeometryFields::ReadShape(GeometryFields(), pShape, pBase, GetStatus(), false);
}

// Sets up the index elements that the next two steps fill. An unknown or missing assignation sets
// up none for materials, and ParseMeshMaterials then makes one itself if the mesh has a
// "Materials" field.
bool FbxReaderV5::ParseMaterialAssignation(FbxMesh& pMesh) {
    FbxFieldContainer& c = GeometryFields();
    const std::string assignation = c.ReadStringField("MaterialAssignation", "");
    if (assignation == "ByVertice") pMesh.InitMaterialIndices(FbxLayerElement::eByControlPoint);
    else if (assignation == "ByPolygon") pMesh.InitMaterialIndices(FbxLayerElement::eByPolygon);
    else if (assignation == "AllSame") pMesh.InitMaterialIndices(FbxLayerElement::eAllSame);
    // With no textures listed, because the model has none or the option is off, the mode is not
    // read. Otherwise any word but "ByPolygon", even a missing one, means one texture for the
    // whole mesh.
    if (!mModelTextures.empty()) {
        const std::string mode = c.ReadStringField("TextureMode", "");
        pMesh.InitTextureIndices(mode == "ByPolygon" ? FbxLayerElement::eByPolygon : FbxLayerElement::eAllSame, kDiffuse);
    }
    return true;
}

// Material indices are positions among the model's materials, which the
// element holds; an element that holds none is dropped.
bool FbxReaderV5::ParseMeshMaterials(FbxMesh& pMesh) {
    FbxFieldContainer& c = GeometryFields();
    FbxLayerElementMaterial* materials = nullptr;
    {
        FbxFieldReadScope field(c, "Materials");
        if (!field) return true;
        FbxLayer& layer = FirstLayer(pMesh);
        if (!layer.GetMaterials()) {
            layer.SetMaterials(FbxLayerElementMaterial::Create(&pMesh, ""));
            layer.GetMaterials()->SetReferenceMode(FbxLayerElement::eIndexToDirect);
        }
        materials = layer.GetMaterials();
        // A direct element uses no indices, so the field's numbers are left unread for it.
        if (materials->GetReferenceMode() != FbxLayerElement::eDirect) NextIndices(c, materials->GetIndexArray());
    }
    // Happens when the file has indices but no material was read, for example with the material
    // option off. The element is released after the field is closed, and the pointer must not be
    // used from here on.
    if (materials->GetReferenceMode() == FbxLayerElement::eIndexToDirect &&
        materials->GetDirectArray().GetCount() == 0)
        pMesh.ReleaseLayerElement(materials);
    return true;
}

bool FbxReaderV5::ParseMeshTextureIds(FbxMesh& pMesh) {
    FbxFieldContainer& c = GeometryFields();
    // May be null, either because there is no layer yet or because no texture reached layer 0. The
    // "TextureId" branch then makes both.
    FbxLayerElementTexture* textures = pMesh.GetLayer(0) ? pMesh.GetLayer(0)->GetTextures(kDiffuse) : nullptr;
    if (FbxFieldReadScope field(c, "TextureId"); field) {
        FbxLayer& layer = FirstLayer(pMesh);
        if (!textures) {
            textures = FbxLayerElementTexture::Create(&pMesh, "");
            textures->SetReferenceMode(FbxLayerElement::eIndexToDirect);
            layer.SetTextures(kDiffuse, textures);
        }
        NextIndices(c, textures->GetIndexArray());
    } else if (textures) {
        // Without ids the mesh shows the last texture of the layer: with 3 textures the single
        // index added is 2. With none, no index is added.
        const int used = pMesh.TextureCountInLayer(kDiffuse, 0);
        if (used >= 1) textures->GetIndexArray().Add(used - 1);
    }
    return true;
}

// UVs are read whether or not the model has textures: they are the mesh's
// own data, which later textures and other tools map by.
bool FbxReaderV5::ParseGeometryUVInfo(FbxMesh& pMesh) {
    FbxFieldContainer& c = GeometryFields();
    // Without a "GeometryUVInfo" block the UV fields stand in the mesh's.
    const FbxFieldReadScope uvInfoField(c, "GeometryUVInfo");
    // Opened only when the field exists, and kept open to the end so that the lookups below search
    // inside it. Being declared after the field's scope, it is closed before it.
    std::optional<FbxBlockReadScope> uvInfoBlock;
    if (uvInfoField) uvInfoBlock.emplace(c);
    const std::string mapping = c.ReadStringField("MappingInformationType", "");
    // The values may stand under either of two field names; "TextureUV" goes first when both are
    // there.
    const char* uvField = c.FindFieldOccurrence("TextureUV", 0) ? "TextureUV" : "TexturePUV";
    FbxFieldReadScope uvValues(c);
    if (mapping != "NoMappingInformation" && uvValues.Find(uvField, 0)) {
        // In this block "ByPolygon" means one UV per polygon vertex, not one per polygon. A
        // missing or unknown name gives one mapping for the whole mesh.
        const auto mode = mapping == "ByVertice"   ? FbxLayerElement::eByControlPoint
                          : mapping == "ByPolygon" ? FbxLayerElement::eByPolygonVertex
                                                   : FbxLayerElement::eAllSame;
        FbxLayerElementUV* uvs = pMesh.InitTextureUVMapping(mode, kDiffuse);
        const int pairs = c.GetValueCount() / 2;
        // By polygon vertex the field itself sets the number of UVs. In the other modes there is
        // one per control point: for 8 points and 12 values the array has 8 entries, of which the
        // 6 pairs fill the first 6.
        const int count = mode == FbxLayerElement::eByPolygonVertex ? pairs : pMesh.GetControlPointsCount();
        pMesh.InitTextureUV(count, kDiffuse);
        FbxVector2* target = pMesh.TextureUVArray(kDiffuse);
        for (int i = 0; i < std::min(count, pairs); ++i) c.NextDoubles(&target[i][0], 2);
        // Closed before the index field is looked for, since that one stands beside the values and
        // not within them.
        uvValues.Close();
        if (mode == FbxLayerElement::eByPolygonVertex) {
            auto& indices = uvs->GetIndexArray();
            const char* indexField = c.FindFieldOccurrence("TextureVertexIndex", 0) ? "TextureVertexIndex"
                                                                                    : "TextureUVVerticeIndex";
            FbxFieldReadScope indexValues(c);
            if (indexValues.Find(indexField, 0) && c.GetValueCount() > 0) {
                NextIndices(c, indices);
            } else {
                // Without indices the UVs stand in polygon vertex order, so each entry points to
                // itself: 24 pairs give 0 to 23.
                indices.SetCount(count);
                for (int i = 0; i < count; ++i) indices.SetAt(i, i);
            }
        }
    }
    return true;
}

// Fills one extra layer with its textures and then its UVs, from the info block the container
// stands in. An unknown mode or a bad UV id makes the answer false, yet what could be read stays
// in the layer. A missing layer is refused before anything is read.
bool FbxReaderV5::ParseLayerTextureInfo(FbxGeometry& pGeometry, int pLayerIndex) {
    FbxFieldContainer& c = GeometryFields();
    FbxLayer* layer = pGeometry.GetLayer(pLayerIndex);
    if (!layer) return false;
    bool result = true;
    const auto* mesh = FbxCast<FbxMesh>(&pGeometry);
    if (!layer->GetTextures(kDiffuse)) layer->SetTextures(kDiffuse, FbxLayerElementTexture::Create(&pGeometry, ""));
    FbxLayerElementTexture* textures = layer->GetTextures(kDiffuse);
    // Reset first, so that a mode the block does not name, or one that does not suit the geometry,
    // leaves the textures unmapped.
    textures->SetMappingMode(FbxLayerElement::eNone);
    textures->SetReferenceMode(FbxLayerElement::eIndexToDirect);
    const int textureMode = c.ReadIntField("TextureMode", 0);
    // Code 2 maps one texture to the whole geometry and code 6 one per polygon, which needs a
    // mesh. Code 0 is valid and maps nothing. Any other code makes the answer false, but reading
    // goes on to the UVs.
    if (textureMode == 2) textures->SetMappingMode(FbxLayerElement::eAllSame);
    else if (textureMode == 6 && mesh) textures->SetMappingMode(FbxLayerElement::eByPolygon);
    else if (textureMode != 0) result = false;
    // The code is used as it stands. A missing field gives 2, the number that the blend mode names
    // above give for "Modulate".
    textures->SetBlendMode(c.ReadIntField("TextureBlendMode", 2));

    const int listed = static_cast<int>(mModelTextures.size());
    // The mesh pointer is not null here, since the polygon mapping was set only for a mesh.
    if (textures->GetMappingMode() == FbxLayerElement::eByPolygon && mesh->GetPolygonCount() > 0) {
        const int polygons = mesh->GetPolygonCount();
        // The written count is read and dropped; the polygons and the values in "TextureId" decide
        // how much is taken.
        c.ReadIntField("TextureIdCount", 0);
        // Each id takes the next direct entry the first time it is met; an
        // id that is no texture of the model stands for none.
        std::map<int, int> directOf;
        const FbxFieldReadScope idField(c, "TextureId");
        const bool present = static_cast<bool>(idField);
        const int values = present ? c.GetValueCount() : 0;
        for (int p = 0; p < polygons; ++p) {
            // Polygons beyond the end of the field get -1, so each polygon has its index however
            // short the field is.
            const int id = p < values ? c.NextInt() : -1;
            int direct = -1;
            if (id >= 0 && id < listed) {
                // With 7 textures listed, the ids 5, 5, 2, 9 give the direct entries 5 and 2 and
                // the indices 0, 0, 1, -1. The count is taken before the texture is added, so it
                // is the very position the texture then gets.
                auto [at, added] = directOf.emplace(id, textures->GetDirectArray().GetCount());
                if (added) textures->GetDirectArray().Add(mModelTextures[size_t(id)]);
                direct = at->second;
            }
            textures->GetIndexArray().Add(direct);
        }
    } else {
        // One id serves the whole layer, and a missing field means the first texture. An id
        // outside the list adds neither a texture nor an index.
        const int id = c.ReadIntField("TextureId", 0);
        if (id >= 0 && id < listed) {
            textures->GetIndexArray().Add(textures->GetDirectArray().GetCount());
            textures->GetDirectArray().Add(mModelTextures[size_t(id)]);
        }
    }

    const int uvMode = c.ReadIntField("UVMode", 0);
    // Code 0 or no field means that the layer has no UVs, and no element is made for them.
    if (uvMode == 0) return result;
    FbxLayerElementUV* uvs = FbxLayerElementUV::Create(&pGeometry, "");
    layer->SetUVs(uvs, kDiffuse);
    // One row per code: 3 and 4 map by control point, 7 and 8 by polygon vertex; the first of each
    // pair is direct, the second indexed. The last two need a mesh, because other geometry has no
    // polygon vertices.
    struct Mode {
        int mCode;
        FbxLayerElement::EMappingMode mMapping;
        FbxLayerElement::EReferenceMode mReference;
        bool mMeshOnly;
    };
    static constexpr Mode kModes[] = {
        {3, FbxLayerElement::eByControlPoint, FbxLayerElement::eDirect, false},
        {4, FbxLayerElement::eByControlPoint, FbxLayerElement::eIndexToDirect, false},
        {7, FbxLayerElement::eByPolygonVertex, FbxLayerElement::eDirect, true},
        {8, FbxLayerElement::eByPolygonVertex, FbxLayerElement::eIndexToDirect, true},
    };
    const Mode* mode = nullptr;
    for (const Mode& m : kModes)
        if (m.mCode == uvMode && (!m.mMeshOnly || mesh)) mode = &m;
    // The element stays in the layer but unmapped, and its values are not read, since nothing
    // tells what they belong to.
    if (!mode) {
        uvs->SetMappingMode(FbxLayerElement::eNone);
        return false;
    }
    uvs->SetMappingMode(mode->mMapping);
    uvs->SetReferenceMode(mode->mReference);
    // "UVCount" says how many pairs to take, but never more than "UV" holds.
    const int uvCount = c.ReadIntField("UVCount", 0);
    FbxFieldReadScope uvValues(c);
    if (uvCount > 0 && uvValues.Find("UV")) {
        // With a count of 10 and 12 values in the field, 6 pairs are taken. The file's count can
        // therefore not make the array larger than its data.
        const int pairs = std::min(uvCount, c.GetValueCount() / 2);
        auto& direct = uvs->GetDirectArray();
        direct.SetCount(pairs);
        for (int i = 0; i < pairs; ++i) c.NextDoubles(&direct.GetArray()[i][0], 2);
        uvValues.Close();
    }
    // The number of indices follows from the mapping and the geometry, and the "UVIdCount" read
    // below is not used for it.
    const int expected = pGeometry.MappedEntryCount(mode->mMapping);
    if (mode->mReference == FbxLayerElement::eIndexToDirect && expected > 0) {
        c.ReadIntField("UVIdCount", 0);
        if (FbxFieldReadScope idField{c, "UVId"}) {
            const int values = c.GetValueCount();
            const int entries = uvs->GetDirectArray().GetCount();
            auto& indices = uvs->GetIndexArray();
            indices.SetCount(expected);
            for (int i = 0; i < expected; ++i) {
                // An index that is missing or lies outside the UVs read above becomes -1 and makes
                // the answer false, but the rest are still taken. The index array thus has one
                // entry for each mapped place once "UVId" is there.
                const int index = i < values ? c.NextInt() : -1;
                if (index < 0 || index >= entries) result = false;
                indices.SetAt(i, index >= 0 && index < entries ? index : -1);
            }
        }
    }
    return result;
}

// Texture ids of layer 0 name positions in the model's texture list; the
// layers' own textures come first in the element, the list's after them,
// never past the list's end.
bool FbxReaderV5::FillTextureDirectArrays(FbxGeometry& pGeometry) {
    // Needed only when more than one layer has diffuse textures. With a single one there is
    // nothing to complete here, and without listed textures there is nothing to add.
    if (pGeometry.GetLayerCount(kDiffuse) <= 1 || mModelTextures.empty()) return true;
    const int listed = static_cast<int>(mModelTextures.size());
    for (int l = 0; l < pGeometry.GetLayerCount(); ++l) {
        FbxLayerElementTexture* textures = pGeometry.GetLayer(l)->GetTextures(kDiffuse);
        if (!textures || textures->GetReferenceMode() != FbxLayerElement::eIndexToDirect) continue;
        auto& direct = textures->GetDirectArray();
        const auto& indices = textures->GetIndexArray();
        for (int i = 0; i < indices.GetCount(); ++i) {
            // The list is followed from where the direct array ends. With 4 textures listed, 1
            // direct entry and index 3, entries 1 to 3 are added from the list. An index of 9
            // stops at 4 entries as well and is turned into -1 later by BoundLayerIndices.
            // Negative indices add nothing.
            const int v = indices.GetAt(i);
            while (v >= direct.GetCount() && direct.GetCount() < listed) direct.Add(mModelTextures[size_t(direct.GetCount())]);
        }
    }
    return true;
}

// Whatever index still falls outside its element's values stands for none.
void FbxReaderV5::BoundLayerIndices(FbxGeometry& pGeometry) {
    // Runs last in both older-layout paths, when no step will add further values. Polygon groups
    // are left out on purpose: their indices are group numbers and not positions in an array.
    for (int l = 0; l < pGeometry.GetLayerCount(); ++l) {
        FbxLayer* layer = pGeometry.GetLayer(l);
        BoundElement(layer->GetMaterials());
        BoundElement(layer->GetVertexColors());
        BoundElement(layer->GetNormals());
        // Goes through all texture channels, not just the diffuse one, and checks textures and UVs
        // alike; a channel without an element gives null, which BoundElement ignores.
        for (int channel = FbxLayerElement::sTypeTextureStartIndex; channel <= FbxLayerElement::sTypeTextureEndIndex;
             ++channel) {
            BoundElement(layer->GetTextures(channel));
            BoundElement(layer->GetUVs(channel));
        }
    }
}

bool FbxReaderV5::ParseLayers(FbxGeometry& pGeometry) {
    // The shared reader does the work, with kFbx5 telling it what this layout knows. The answer is
    // true whatever happens, so callers must look at the status.
    FbxLayerElementFields::ReadLayers(GeometryFields(), pGeometry, GetStatus(), GetManager(), kFbx5);
    return true;
}

// ---- NURBS surfaces and patches

namespace {

// "Closed" means closed only from version 101 on; earlier writers meant a
// periodic surface by it.
constexpr FbxNurbFields::SurfaceRules kFbx5NurbRules{"NurbVersion",
                                                     "NurbOrder",
                                                     FbxParametricFields::kWeightError,
                                                     false,
                                                     101,
                                                     FbxStatus::eInvalidParameter,
                                                     "Type of nurb unknown"};

}  // namespace

// The body gives the surface its control points, which links, shapes and layers then refer to. The
// tail is read even if the body failed, but the answer speaks for the body alone.
bool FbxReaderV5::ParseNurb(FbxNurbs& pNurbs) {
    ReleaseModelTextures();
    const bool ok = FbxNurbFields::ReadSurfaceBody(GeometryFields(), GetStatus(), pNurbs, kFbx5NurbRules);
    ParseParametricTail(pNurbs);
    return ok;
}

// Takes the next string of the current field, so the caller must already stand in the field that
// names the type.
int FbxReaderV5::ParsePatchType() { return FbxNurbFields::PatchTypeFromWord(GeometryFields().NextString()); }

// Unlike ParseNurb this answers true in any case; problems in the body show up in the status only.
bool FbxReaderV5::ParsePatch(FbxPatch& pPatch) {
    ReleaseModelTextures();
    FbxNurbFields::ReadPatchBody(GeometryFields(), GetStatus(), pPatch);
    ParseParametricTail(pPatch);
    return true;
}

// The older layout's materials and textures stand for the whole surface.
void FbxReaderV5::ParseParametricTail(FbxGeometry& pGeometry) {
    // The newer layout keeps materials and textures in layer elements with their own mapping, so
    // nothing has to be set for them afterwards.
    if (!GeometryFields().IsOldLayout()) {
        ParseLayers(pGeometry);
        ParseGeometryLinks(pGeometry);
        ParseGeometryShapes(pGeometry);
        return;
    }
    ParseGeometryLayer(pGeometry);
    // Makes sure that layer 0 exists for the lookups that follow, even when neither a material nor
    // a texture block has made a layer.
    pGeometry.CreateLayer();
    FbxLayer* first = pGeometry.GetLayer(0);
    FbxLayerElement* elements[] = {first->GetMaterials(), first->GetTextures(kDiffuse)};
    for (FbxLayerElement* element : elements) {
        if (!element) continue;
        // A surface has no polygons to assign materials to, so one entry covers it all and no
        // index is needed to reach it.
        element->SetMappingMode(FbxLayerElement::eAllSame);
        element->SetReferenceMode(FbxLayerElement::eDirect);
    }
    BoundLayerIndices(pGeometry);
}
