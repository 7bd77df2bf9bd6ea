// Geometry in the FBX 5 form (the older layout): a model's mesh, NURBS
// surface or patch fields inside its block, with the materials, textures,
// links and shapes its geometry carries and the extra texture layers.
//
// The model's "Texture" fields list the textures of every layer in layer
// order; texture ids, at mesh level and in each extra layer alike, are
// positions in that list.

#include <vector>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/fbx5/writer/FbxWriterV5.h"
#include "fbxformat/common/FbxGeometryWriting.h"
#include "kit/deformers/FbxDeformer.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxNurbs.h"
#include "kit/geometry/FbxPatch.h"
#include "kit/math/FbxAMatrix.h"
#include "kit/shading/FbxSurfaceMaterial.h"
#include "kit/shading/FbxTexture.h"

using namespace FbxGeometryWriting;

namespace {

// Every texture and UV lookup in this file goes through the diffuse channel; textures on other
// channels are not written here.
constexpr int kDiffuse = FbxLayerElement::eTextureDiffuse;

// The layers holding a diffuse texture element, in layer order.
std::vector<int> TextureLayers(const FbxGeometry& pGeometry) {
    // Holds layer numbers, not textures. If layers 0 and 2 have a diffuse element and layer 1 has
    // none, the result is {0, 2}, and texture layer 1 means geometry layer 2.
    std::vector<int> layers;
    for (int l = 0; l < pGeometry.GetLayerCount(); ++l)
        if (pGeometry.GetLayer(l)->GetTextures(kDiffuse)) layers.push_back(l);
    return layers;
}

// Where layer pLayer's textures begin in the model's texture list.
int TextureListOffset(const FbxGeometry& pGeometry, int pLayer) {
    // Counts the textures of all earlier layers in the order EmitGeometryLayer() walks them. With
    // 2 textures in layer 0 and 3 in layer 1, layer 2 starts at 5; layer 0 starts at 0.
    int offset = 0;
    for (int l = 0; l < pLayer; ++l) offset += pGeometry.TextureCountInLayer(kDiffuse, l);
    return offset;
}

// A texture element's index entry as a position in the model's list; 0
// for an entry that names none of the element's textures.
int TextureListPosition(const FbxLayerElementTexture& pTextures, int pEntry, int pOffset) {
    // With an offset of 2 and two textures in the element, index 1 gives 2 + 1 = 3. An index of -1
    // or 5 gives 0, the head of the whole list and not of this layer.
    const int index = pTextures.GetIndexArray().GetAt(pEntry);
    return index >= 0 && index < pTextures.GetDirectArray().GetCount() ? pOffset + index : 0;
}

const FbxLayerElementNormal* FirstNormals(const FbxGeometryBase& pGeometry) {
    // Finds the first layer that has normals, which need not be layer 0.
    const FbxLayer* layer = pGeometry.GetLayer(0, FbxLayerElement::eNormal);
    return layer ? layer->GetNormals() : nullptr;
}

// Whether shape normals can be compared entry for entry with the base's:
// both direct, by control point, one per control point.
bool NormalsByPoint(const FbxLayerElementNormal* pNormals, int pPoints) {
    return pNormals && pNormals->GetMappingMode() == FbxLayerElement::eByControlPoint &&
           pNormals->GetReferenceMode() == FbxLayerElement::eDirect && pNormals->GetDirectArray().GetCount() == pPoints;
}

FbxVector4 Rotated(const FbxAMatrix& pPivot, const FbxVector4& pNormal) {
    // Built from the pivot's rotation alone. Its translation and scale are left out, so a normal
    // is turned but neither moved nor stretched.
    const FbxAMatrix rotation(FbxVector4(0, 0, 0, 0), pPivot.GetR(), FbxVector4(1, 1, 1, 0));
    return rotation.MultT(FbxVector4(pNormal[0], pNormal[1], pNormal[2], 0.0));
}

}  // namespace

// No "Type" is written, unlike for NURBS surfaces and patches, because a block without one reads
// back as a mesh. Materials, textures, links and shapes go first, then the points and the fields
// that describe them.
bool FbxWriterV5::EmitMesh(FbxMesh& pMesh) {
    if (pMesh.GetControlPointsCount() <= 0) return true;
    FbxFieldContainer& c = GeometryFields();
    EmitGeometryLayer(pMesh);
    c.WriteIntField("GeometryVersion", 123);
    WritePoints(c, "Vertices", pMesh, false);
    EmitNormals(pMesh);
    EmitMaterialAssignation(pMesh);
    EmitMeshTextureIds(pMesh);
    EmitPolygonVertexIndex(pMesh);
    EmitPolygonGroups(pMesh);
    EmitGeometryUVInfo(pMesh);
    EmitVertexColorInfo(pMesh);
    return true;
}

bool FbxWriterV5::EmitGeometryLayer(FbxGeometry& pGeometry) {
    FbxFieldContainer& c = GeometryFields();
    // Materials and textures are written in list order, since the ids in the later fields refer to
    // them by position.
    for (int m = 0, count = pGeometry.NodeMaterialCount(); m < count; ++m)
        if (FbxSurfaceMaterial* material = pGeometry.NodeMaterial(m)) EmitMaterial(*material);
    for (int l = 0; l < pGeometry.GetLayerCount(); ++l)
        for (int t = 0, count = pGeometry.TextureCountInLayer(kDiffuse, l); t < count; ++t)
            if (auto* texture = FbxCast<FbxFileTexture>(pGeometry.TextureInLayer(t, kDiffuse, l))) EmitTexture(*texture);
    // Only the first skin and, below, the first blend shape of the geometry are written.
    if (auto* skin = static_cast<FbxSkin*>(pGeometry.GetDeformer(0, FbxDeformer::eSkin)))
        for (int k = 0, count = skin->GetClusterCount(); k < count; ++k) EmitLink(*skin->GetCluster(k));
    if (auto* blendShape = static_cast<FbxBlendShape*>(pGeometry.GetDeformer(0, FbxDeformer::eBlendShape))) {
        for (int ch = 0, count = blendShape->GetBlendShapeChannelCount(); ch < count; ++ch) {
            FbxBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(ch);
            // One shape goes out per channel, the one ChannelFullShape() picks. A null channel or
            // one without such a shape is passed over.
            if (FbxShape* shape = channel ? ChannelFullShape(*channel) : nullptr)
                EmitShape(*shape, shape->GetName(), pGeometry);
        }
    }
    // A mesh's first texture layer goes at mesh level.
    const std::vector<int> layers = TextureLayers(pGeometry);
    // For a mesh with texture layers {0, 2}, layer 0 is left to EmitMeshTextureIds() and one
    // "GeometryLayer" is written for layer 2. A NURBS surface or patch has no mesh-level texture
    // fields, so all its layers go here.
    const size_t first = pGeometry.Is<FbxMesh>() ? 1 : 0;
    // The sum is compared, instead of subtracting from the size, because the size is unsigned: a
    // mesh without textures would otherwise wrap around from 0 - 1.
    for (size_t i = 0; i + first < layers.size(); ++i) {
        FbxFieldWriteScope field(c, "GeometryLayer");
        FbxBlockWriteScope block(c);
        // Numbers the extra layers from 0; it is not the layer's number in the geometry.
        c.WriteIntField("LayerIndex", static_cast<int>(i));
        // When this writes nothing, the block keeps just its "LayerIndex", so the numbering of the
        // following layers does not shift.
        EmitLayerTextureInfo(pGeometry, static_cast<int>(i + first));
    }
    return true;
}

bool FbxWriterV5::EmitLayerTextureInfo(FbxGeometry& pGeometry, int pTextureLayer) {
    const std::vector<int> layers = TextureLayers(pGeometry);
    if (pTextureLayer < 0 || pTextureLayer >= static_cast<int>(layers.size())) return false;
    // From here on the geometry's own layer number is used, which can be higher than pTextureLayer
    // when layers without textures lie between.
    const int layerIndex = layers[size_t(pTextureLayer)];
    const FbxLayer& layer = *pGeometry.GetLayer(layerIndex);
    const FbxLayerElementTexture& textures = *layer.GetTextures(kDiffuse);
    const auto* mesh = FbxCast<FbxMesh>(&pGeometry);
    const int indexCount = textures.GetIndexArray().GetCount();
    const auto mapping = textures.GetMappingMode();
    // Textures must be indexed and mapped to nothing, to the whole surface with at most one id, or
    // by polygon with exactly one id per polygon of a mesh. The test comes before any field is
    // opened, so a refusal leaves the container untouched.
    const bool expressible =
        textures.GetReferenceMode() == FbxLayerElement::eIndexToDirect &&
        (mapping == FbxLayerElement::eNone || (mapping == FbxLayerElement::eAllSame && indexCount <= 1) ||
         (mapping == FbxLayerElement::eByPolygon && mesh && indexCount == mesh->GetPolygonCount()));
    if (!expressible) return false;

    FbxFieldContainer& c = GeometryFields();
    FbxFieldWriteScope field(c, "LayerTextureInfo");
    FbxBlockWriteScope block(c);
    c.WriteIntField("TextureBlendMode", textures.GetBlendMode());
    // By polygon gives 6, all same gives 2, and no mapping gives 0; the test above lets no other
    // mapping reach this line.
    c.WriteIntField("TextureMode", mapping == FbxLayerElement::eByPolygon ? 6 : mapping == FbxLayerElement::eAllSame ? 2 : 0);
    c.WriteIntField("TextureIdCount", indexCount);
    const int offset = TextureListOffset(pGeometry, layerIndex);
    {
        FbxFieldWriteScope ids(c, "TextureId");
        // Writes exactly the number of ids announced in "TextureIdCount". For two textures at
        // offset 2, the indexes 0, 1 and 7 go out as 2, 3 and 0.
        for (int i = 0; i < indexCount; ++i) c.PutInt(TextureListPosition(textures, i, offset));
    }

    // The layer's UVs, when they map in a way the block can say.
    const FbxLayerElementUV* uvs = layer.GetUVs(kDiffuse);
    // Stays 0 when the layer has no UVs, or when their mapping, reference mode or count does not
    // fit; no UV fields follow then.
    int uvMode = 0;
    if (uvs) {
        const bool indexed = uvs->GetReferenceMode() == FbxLayerElement::eIndexToDirect;
        // What must match the mesh is the number of indexes for indexed UVs and the number of
        // values for direct ones. On a cube with 8 points and 24 polygon corners, 24 indexes by
        // polygon vertex give mode 8, while 24 direct values give 7. By control point, 8 entries
        // give 4 or 3.
        const int entries = indexed ? uvs->GetIndexArray().GetCount() : uvs->GetDirectArray().GetCount();
        const bool direct = uvs->GetReferenceMode() == FbxLayerElement::eDirect;
        if (indexed || direct) {
            if (uvs->GetMappingMode() == FbxLayerElement::eByControlPoint && entries == pGeometry.GetControlPointsCount())
                uvMode = indexed ? 4 : 3;
            else if (uvs->GetMappingMode() == FbxLayerElement::eByPolygonVertex && mesh &&
                     entries == mesh->GetPolygonVertexCount())
                uvMode = indexed ? 8 : 7;
        }
    }
    c.WriteIntField("UVMode", uvMode);
    if (uvMode != 0) {
        const auto& direct = uvs->GetDirectArray();
        c.WriteIntField("UVCount", direct.GetCount());
        {
            FbxFieldWriteScope values(c, "UV");
            for (int i = 0; i < direct.GetCount(); ++i) c.PutDoubles(&direct.GetArray()[i][0], 2);
        }
        // Modes 4 and 8 are the indexed ones. In modes 3 and 7 the order of the values is itself
        // the mapping, so no ids are needed.
        if (uvMode == 4 || uvMode == 8) {
            const auto& indices = uvs->GetIndexArray();
            c.WriteIntField("UVIdCount", indices.GetCount());
            FbxFieldWriteScope ids(c, "UVId");
            for (int i = 0; i < indices.GetCount(); ++i) {
                const int index = indices.GetAt(i);
                // An index outside the values becomes 0 instead of being left out, which keeps the
                // ids in step with the points or corners and with "UVIdCount".
                c.PutInt(index >= 0 && index < direct.GetCount() ? index : 0);
            }
        }
    }
    return true;
}

// One normal per control point, or per polygon vertex for any other
// mapping a mesh can show, indexes resolved; turned by the pivot's rotation.
bool FbxWriterV5::EmitNormals(FbxGeometry& pGeometry) {
    auto* mesh = FbxCast<FbxMesh>(&pGeometry);
    // NURBS surfaces and patches have no normals of this form; leaving quietly is not a failure.
    if (!mesh) return true;
    FbxMesh& pMesh = *mesh;
    const FbxLayerElementNormal* normals = FirstNormals(pMesh);
    // Nothing is opened for absent normals or for a mapping that gives no value per point or
    // corner.
    if (!normals || normals->GetMappingMode() == FbxLayerElement::eNone ||
        normals->GetMappingMode() == FbxLayerElement::eByEdge)
        return true;
    FbxAMatrix pivot;
    pMesh.GetPivotMatrix(pivot);
    FbxFieldContainer& c = GeometryFields();
    FbxFieldWriteScope normalsField(c, "Normals");
    // A normal that cannot be found goes out as three zeros. Skipping it would shift all the
    // following ones, as they are told apart by position alone.
    const auto put = [&](bool pFound, const FbxVector4& pNormal) {
        const FbxVector4 normal = pFound ? Rotated(pivot, pNormal) : FbxVector4(0, 0, 0, 0);
        c.PutDoubles(&normal[0], 3);
    };
    if (normals->GetMappingMode() == FbxLayerElement::eByControlPoint) {
        for (int i = 0, count = pMesh.GetControlPointsCount(); i < count; ++i) {
            FbxVector4 normal;
            put(normals->GetMappedValue(i, normal), normal);
        }
    } else {
        for (int p = 0; p < pMesh.GetPolygonCount(); ++p) {
            for (int k = 0; k < pMesh.GetPolygonSize(p); ++k) {
                // The polygon's start in the corner list plus the corner's place in it. In a mesh
                // of quads, corner 2 of polygon 1 is entry 4 + 2 = 6. Normals by polygon use entry
                // 1 for it instead, and a single shared normal uses entry 0, repeated for every
                // corner.
                int entry = pMesh.GetPolygonVertexIndex(p) + k;
                if (normals->GetMappingMode() == FbxLayerElement::eByPolygon) entry = p;
                if (normals->GetMappingMode() == FbxLayerElement::eAllSame) entry = 0;
                FbxVector4 normal;
                put(normals->GetMappedValue(entry, normal), normal);
            }
        }
    }
    return true;
}

bool FbxWriterV5::EmitMaterialAssignation(FbxGeometry& pGeometry) {
    auto* mesh = FbxCast<FbxMesh>(&pGeometry);
    if (!mesh) return true;
    FbxMesh& pMesh = *mesh;
    FbxFieldContainer& c = GeometryFields();
    // Only the first material element counts. Without one the mesh is written as "AllSame" with a
    // single value.
    const FbxLayerElementMaterial* materials = pMesh.GetElementMaterial(0);
    const auto mapping = materials ? materials->GetMappingMode() : FbxLayerElement::eAllSame;
    // These defaults also serve the mappings not named below, such as by polygon vertex, which
    // therefore go out as one value for the whole mesh.
    int count = 1;
    const char* assignation = "AllSame";
    if (mapping == FbxLayerElement::eByControlPoint) {
        assignation = "ByVertice";
        count = pMesh.GetControlPointsCount();
    } else if (mapping == FbxLayerElement::eByPolygon) {
        assignation = "ByPolygon";
        count = pMesh.GetPolygonCount();
    }
    c.WriteStringField("MaterialAssignation", assignation);
    const int nodeMaterials = pMesh.NodeMaterialCount();
    // Indexes are used only when the element is not direct and really has some.
    const bool indexed = materials && materials->GetReferenceMode() != FbxLayerElement::eDirect &&
                         materials->GetIndexArray().GetCount() > 0;
    FbxFieldWriteScope materialsField(c, "Materials");
    for (int i = 0; i < count; ++i) {
        // Without node materials every value is 0. Without indexes the value is the last node
        // material, so three materials give 2. With indexes the entry is used, or 0 past the end
        // of the array.
        int value = 0;
        if (nodeMaterials > 0)
            value = !indexed ? nodeMaterials - 1
                             : (materials->GetIndexArray().IsValidIndex(i) ? materials->GetIndexArray().GetAt(i) : 0);
        c.PutInt(value);
    }
    return true;
}

bool FbxWriterV5::EmitMeshTextureIds(FbxMesh& pMesh) {
    const std::vector<int> layers = TextureLayers(pMesh);
    if (layers.empty()) return true;
    // Safe to dereference, as TextureLayers() lists only layers that have this element.
    const FbxLayerElementTexture& textures = *pMesh.GetLayer(layers[0])->GetTextures(kDiffuse);
    FbxFieldContainer& c = GeometryFields();
    if (textures.GetMappingMode() == FbxLayerElement::eByPolygon) {
        c.WriteStringField("TextureMode", "ByPolygon");
        const int offset = TextureListOffset(pMesh, layers[0]);
        {
            FbxFieldWriteScope textureIdField(c, "TextureId");
            // One id per polygon, each a position in the model's list of textures.
            for (int p = 0; p < pMesh.GetPolygonCount(); ++p) c.PutInt(TextureListPosition(textures, p, offset));
        }
    } else if (textures.GetMappingMode() == FbxLayerElement::eAllSame) {
        // A single texture for the mesh needs only the mode word; no "TextureId" follows. Any
        // other mapping writes neither field.
        c.WriteStringField("TextureMode", "ByModel");
    }
    return true;
}

bool FbxWriterV5::EmitPolygonVertexIndex(FbxMesh& pMesh) {
    if (pMesh.GetPolygonCount() > 0) WritePolygonVertexIndex(GeometryFields(), pMesh);
    return true;
}

bool FbxWriterV5::EmitPolygonGroups(FbxMesh& pMesh) {
    const int polygons = pMesh.GetPolygonCount();
    bool same = true;
    // Compares with polygon 0 and stops at the first difference. A mesh with no polygon or just
    // one counts as uniform, and a uniform mesh gets no field, whatever its group number is.
    for (int p = 1; p < polygons && same; ++p) same = pMesh.GetPolygonGroup(p) == pMesh.GetPolygonGroup(0);
    if (same) return true;
    FbxFieldContainer& c = GeometryFields();
    FbxFieldWriteScope polygonGroupField(c, "PolygonGroup");
    for (int p = 0; p < polygons; ++p) c.PutInt(pMesh.GetPolygonGroup(p));
    return true;
}

// UVs by control point go out one per point; by polygon vertex as values
// and their indexes.
bool FbxWriterV5::EmitGeometryUVInfo(FbxGeometry& pGeometry) {
    auto* mesh = FbxCast<FbxMesh>(&pGeometry);
    if (!mesh) return true;
    FbxMesh& pMesh = *mesh;
    FbxFieldContainer& c = GeometryFields();
    // Written for every mesh that gets here, even one without UVs, whose block then holds the
    // version and "NoMappingInformation".
    FbxFieldWriteScope geometryUVInfoField(c, "GeometryUVInfo");
    FbxBlockWriteScope geometryUVInfoBlock(c);
    c.WriteIntField("Version", 240);
    // The last argument asks for the UV element of the diffuse channel rather than its texture, so
    // UVs are found on a layer without a texture too.
    const FbxLayer* uvLayer = pMesh.GetLayer(0, kDiffuse, true);
    const FbxLayerElementUV* uvs = uvLayer ? uvLayer->GetUVs(kDiffuse) : nullptr;
    const auto mapping = uvs ? uvs->GetMappingMode() : FbxLayerElement::eNone;
    if (uvs && uvs->GetDirectArray().GetCount() > 0 &&
        (mapping == FbxLayerElement::eByControlPoint || mapping == FbxLayerElement::eByPolygonVertex)) {
        const bool byPoint = mapping == FbxLayerElement::eByControlPoint;
        // Mapping by polygon vertex is called "ByPolygon" in this block, whereas the vertex colour
        // block says "ByPolygonVertex". The two words are not interchangeable.
        c.WriteStringField("MappingInformationType", byPoint ? "ByVertice" : "ByPolygon");
        const auto& direct = uvs->GetDirectArray();
        {
            FbxFieldWriteScope textureUVField(c, "TextureUV");
            if (byPoint) {
                for (int i = 0, count = pMesh.GetControlPointsCount(); i < count; ++i) {
                    // Indexes are resolved here, so no index field is needed for this mapping. The
                    // value starts at zero, which is what goes out if the lookup sets nothing.
                    FbxVector2 uv(0, 0);
                    uvs->GetMappedValue(i, uv);
                    c.PutDoubles(&uv[0], 2);
                }
            } else {
                for (int i = 0; i < direct.GetCount(); ++i) c.PutDoubles(&direct.GetArray()[i][0], 2);
            }
        }
        // Direct UVs by polygon vertex already stand in corner order and need no indexes.
        if (!byPoint && uvs->GetReferenceMode() != FbxLayerElement::eDirect && uvs->GetIndexArray().GetCount() > 0) {
            const auto& indices = uvs->GetIndexArray();
            FbxFieldWriteScope textureUVVerticeIndexField(c, "TextureUVVerticeIndex");
            for (int i = 0; i < indices.GetCount(); ++i) c.PutInt(indices.GetAt(i));
        }
    } else {
        c.WriteStringField("MappingInformationType", "NoMappingInformation");
    }
    return true;
}

bool FbxWriterV5::EmitVertexColorInfo(FbxGeometry& pGeometry) {
    auto* mesh = FbxCast<FbxMesh>(&pGeometry);
    if (!mesh) return true;
    FbxMesh& pMesh = *mesh;
    const FbxLayer* layer = pMesh.GetLayer(0, FbxLayerElement::eVertexColor);
    const FbxLayerElementVertexColor* colors = layer ? layer->GetVertexColors() : nullptr;
    if (!colors) return true;
    const bool indexed = colors->GetReferenceMode() == FbxLayerElement::eIndexToDirect;
    // Only indexed and direct colours can be written; any other reference mode leaves the block
    // out.
    if (!indexed && colors->GetReferenceMode() != FbxLayerElement::eDirect) return true;
    // The entries have to match the points or corners exactly. For a quad pair with 6 points and 8
    // corners, 6 entries can be mapped by point and 8 by polygon vertex; 7 fit neither and nothing
    // is written.
    const int entries = indexed ? colors->GetIndexArray().GetCount() : colors->GetDirectArray().GetCount();
    const char* mapping = nullptr;
    if (colors->GetMappingMode() == FbxLayerElement::eByControlPoint && entries == pMesh.GetControlPointsCount())
        mapping = "ByVertice";
    else if (colors->GetMappingMode() == FbxLayerElement::eByPolygonVertex && entries == pMesh.GetPolygonVertexCount())
        mapping = "ByPolygonVertex";
    if (!mapping) return true;
    FbxFieldContainer& c = GeometryFields();
    FbxFieldWriteScope vertexColorInfoField(c, "VertexColorInfo");
    FbxBlockWriteScope vertexColorInfoBlock(c);
    c.WriteIntField("Version", 100);
    c.WriteStringField("MappingInformationType", mapping);
    const auto& direct = colors->GetDirectArray();
    {
        FbxFieldWriteScope colorsField(c, "Colors");
        for (int i = 0; i < direct.GetCount(); ++i) {
            const FbxColor color = direct.GetAt(i);
            // Four values per colour: alpha is kept here, unlike in the node attributes.
            const double values[] = {color.mRed, color.mGreen, color.mBlue, color.mAlpha};
            c.PutDoubles(values, 4);
        }
    }
    if (indexed) {
        const auto& indices = colors->GetIndexArray();
        FbxFieldWriteScope colorIndexField(c, "ColorIndex");
        for (int i = 0; i < indices.GetCount(); ++i) c.PutInt(indices.GetAt(i));
    }
    return true;
}

// ---- NURBS surfaces, patches and shapes

// Written as version 101, so that closed surfaces read back closed.
bool FbxWriterV5::EmitNurb(FbxNurbs& pNurbs) {
    // The grid and knots are written from the surface this helper returns, while layers and the
    // material count are read from the original. Keep the two apart when adding fields.
    const FlippedCopy<FbxNurbs> flipped(pNurbs);
    FbxNurbs& nurbs = flipped.Written(pNurbs);
    if (nurbs.GetControlPointsCount() <= 0) return true;
    FbxFieldContainer& c = GeometryFields();
    c.WriteStringField("Type", "Nurb");
    EmitGeometryLayer(pNurbs);
    c.WriteIntField("NurbVersion", 101);
    WriteSurfaceGrid(c, nurbs, "NurbOrder");
    WriteNurbKnots(c, nurbs);
    // Here the field is a count of the node's materials; in a mesh the field of the same name
    // lists an index per point, polygon or model.
    c.WriteIntField("Materials", pNurbs.NodeMaterialCount());
    return true;
}

bool FbxWriterV5::EmitPatch(FbxPatch& pPatch) {
    if (pPatch.GetControlPointsCount() <= 0) return true;
    FbxFieldContainer& c = GeometryFields();
    // The type word goes first and must not be dropped, or the block would read back as a mesh.
    c.WriteStringField("Type", "Patch");
    EmitGeometryLayer(pPatch);
    c.WriteIntField("PatchVersion", 100);
    WritePatchBody(c, pPatch);
    c.WriteIntField("Materials", pPatch.NodeMaterialCount());
    return true;
}

// Adds a value to a field that the caller must already have open.
void FbxWriterV5::EmitPatchTypeName(int pType) { GeometryFields().PutString(PatchTypeWord(pType)); }

// Normal offsets are real only where both the base's and the shape's
// normals give one per control point; zeros elsewhere.
bool FbxWriterV5::EmitShape(FbxShape& pShape, const char* pName, FbxGeometry& pBase) {
    FbxFieldContainer& c = GeometryFields();
    FbxFieldWriteScope shapeField(c, "Shape");
    c.PutString(pName);
    FbxBlockWriteScope shapeBlock(c);
    std::vector<int> list;
    // Fills the list with the control points the shape writes, and the normals below follow that
    // same order, one triple per entry. The result also decides whether the normals may be
    // compared.
    const bool offsets = WriteShapeOffsets(c, pShape, pBase, list);
    if (pBase.Is<FbxMesh>()) {
        FbxAMatrix pivot;
        pBase.GetPivotMatrix(pivot);
        const int points = pBase.GetControlPointsCount();
        const FbxLayerElementNormal* base = FirstNormals(pBase);
        const FbxLayerElementNormal* shape = FirstNormals(pShape);
        // Checked once for the whole shape, so the direct indexing below relies on both arrays
        // holding one normal per base point.
        const bool comparable = offsets && NormalsByPoint(base, points) && NormalsByPoint(shape, points);
        FbxFieldWriteScope normalsField(c, "Normals");
        for (const int index : list) {
            FbxVector4 offset(0, 0, 0, 0);
            if (comparable) {
                FbxVector4 from = base->GetDirectArray().GetAt(index), to = shape->GetDirectArray().GetAt(index);
                // Both ends are transformed as points by the full pivot, and the subtraction
                // cancels its translation. With an identity pivot, a base normal (0, 0, 1) and a
                // shape normal (0, 1, 0) give the offset (0, 1, -1).
                from[3] = to[3] = 1.0;
                offset = pivot.MultT(to) - pivot.MultT(from);
            }
            c.PutDoubles(&offset[0], 3);
        }
    }
    return true;
}
