// The common tail of every FBX 6 geometry block: "GeometryVersion", the
// layer elements and the "Layer" blocks.
//
// Every element on a layer goes out once, however many layers hold it,
// numbered among the written elements of its kind (texture elements and UV
// sets: of their channel) in writing order, which is how the reader counts
// them. An element the file cannot hold in its form is left out; its
// "Layer" entry then names one past the last written element of its kind,
// never a written one: the reader installs nothing there, or, for
// materials and textures of which none was written, one element for the
// whole geometry.
//
// The target's form of smoothing is made on the written values: the
// scene's element stays as it is.

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "fbxformat/common/FbxLayerElementKinds.h"
#include "fbxformat/common/FbxLayerElementWriting.h"
#include "fbxformat/common/FbxLayerFileNames.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/fbx6/FbxBlendModeNames.h"
#include "fbxformat/fbx6/writer/FbxWriterV6Engine.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxGeometryConversion.h"
#include "kit/scene/FbxNode.h"
#include "kit/shading/FbxTexture.h"

namespace {

using FbxLayerElementKinds::As;
using FbxLayerElementWriting::WriteInts;
constexpr int kChannels = FbxLayerElement::sTypeTextureCount;

// What one geometry's write keeps: the number each written element got,
// and per kind (texture channels by their code) how many were written.
struct LayerWrite {
    FbxFieldContainer& c;
    FbxGeometry& mGeometry;
    FbxNode* mNode;  // whose textures "TextureId" counts; null: no materials, no textures
    bool mBooleanSmoothing;
    const FbxArray<int>* mEdges;
    std::unordered_map<const FbxLayerElement*, int> mNumbers;
    std::unordered_set<const FbxLayerElement*> mLeftOut;
    int mWritten[FbxLayerElement::eTypeCount] = {};
    int mUVsWritten[kChannels] = {};

    int& Count(int pType, bool pUV) { return pUV ? mUVsWritten[pType - FbxLayerElement::sTypeTextureStartIndex] : mWritten[pType]; }
};

// The field name of an element kind; texture channels by their code.
const char* FieldName(int pType, bool pUV) {
    if (FbxLayerElement::IsTextureChannel(pType)) {
        const int channel = pType - FbxLayerElement::sTypeTextureStartIndex;
        return pUV ? FbxLayerFileNames::kUVNames[channel] : FbxLayerFileNames::kTextureNames[channel];
    }
    return FbxLayerFileNames::BlockName(pType);
}

// Lists one value each; empty ones and every user-data column written all
// the same (indexed elements state their index list, empty or not: readers
// that miss it drop the element, or the whole mesh).
constexpr FbxLayerElementWriting::ValueForm kForm{false, false, false};

void WriteCommonFields(FbxFieldContainer& c, const FbxLayerElement& pElement, int pVersion, int pMapping) {
    FbxLayerElementWriting::WriteCommonFields(c, pVersion, pElement.GetName(), pMapping, pElement.GetReferenceMode());
}

void PutIndices(FbxFieldContainer& c, const char* pField, const FbxLayerElementArrayTemplate<int>& pIndices) {
    WriteInts(c, pField, pIndices, kForm);
}

template <class T, class Put>
void PutValues(FbxFieldContainer& c, const char* pField, const FbxLayerElementArrayTemplate<T>& pValues, Put&& pPut) {
    FbxFieldWriteScope field(c, pField);
    const T* values = pValues.GetArray();
    for (int i = 0; i < pValues.GetCount(); ++i) pPut(values[i]);
}

// Normals, binormals and tangents: x, y, z of each, no w.
void EmitVectors(LayerWrite& w, const FbxLayerElementTemplate<FbxVector4>& pElement, const char* pData, const char* pIndex) {
    PutValues(w.c, pData, pElement.GetDirectArray(), [&](const FbxVector4& pV) { w.c.PutDoubles(&pV[0], 3); });
    if (pElement.GetReferenceMode() != FbxLayerElement::eDirect) PutIndices(w.c, pIndex, pElement.GetIndexArray());
}

void EmitLayerElementNormal(LayerWrite& w, FbxLayerElement& e) {
    EmitVectors(w, As<FbxLayerElementNormal>(e), "Normals", "NormalsIndex");
}
void EmitLayerElementBinormal(LayerWrite& w, FbxLayerElement& e) {
    EmitVectors(w, As<FbxLayerElementBinormal>(e), "Binormals", "BinormalsIndex");
}
void EmitLayerElementTangent(LayerWrite& w, FbxLayerElement& e) {
    EmitVectors(w, As<FbxLayerElementTangent>(e), "Tangents", "TangentsIndex");
}

void EmitLayerElementPolygonGroup(LayerWrite& w, FbxLayerElement& e) {
    PutIndices(w.c, "PolygonGroup", As<FbxLayerElementPolygonGroup>(e).GetIndexArray());
}

void EmitLayerElementColor(LayerWrite& w, FbxLayerElement& e) {
    auto& colors = As<FbxLayerElementVertexColor>(e);
    PutValues(w.c, "Colors", colors.GetDirectArray(), [&](const FbxColor& pC) { w.c.PutDoubles(&pC.mRed, 4); });
    if (colors.GetReferenceMode() == FbxLayerElement::eIndexToDirect) PutIndices(w.c, "ColorIndex", colors.GetIndexArray());
}

void EmitLayerElementUV(LayerWrite& w, FbxLayerElement& e) {
    auto& uvs = As<FbxLayerElementUV>(e);
    PutValues(w.c, "UV", uvs.GetDirectArray(), [&](const FbxVector2& pUV) {
        w.c.PutDouble(pUV[0]);
        w.c.PutDouble(pUV[1]);
    });
    if (uvs.GetReferenceMode() == FbxLayerElement::eIndexToDirect) PutIndices(w.c, "UVIndex", uvs.GetIndexArray());
}

template <class T>
void PutBools(FbxFieldContainer& c, const char* pField, const FbxLayerElementArrayTemplate<T>& pValues) {
    PutValues(c, pField, pValues, [&](const T& pValue) { c.PutInt(pValue ? 1 : 0); });
}

void EmitLayerElementVisibility(LayerWrite& w, FbxLayerElement& e) {
    PutBools(w.c, "Visibility", As<FbxLayerElementVisibility>(e).GetDirectArray());
}
void EmitLayerElementHole(LayerWrite& w, FbxLayerElement& e) {
    PutBools(w.c, "Hole", As<FbxLayerElementHole>(e).GetDirectArray());
}
void EmitCrease(LayerWrite& w, FbxLayerElement& e, const char* pField) {
    PutValues(w.c, pField, As<FbxLayerElementCrease>(e).GetDirectArray(), [&](double pValue) { w.c.PutDouble(pValue); });
}
void EmitLayerElementEdgeCrease(LayerWrite& w, FbxLayerElement& e) { EmitCrease(w, e, "EdgeCrease"); }
void EmitLayerElementVertexCrease(LayerWrite& w, FbxLayerElement& e) { EmitCrease(w, e, "VertexCrease"); }

void EmitLayerElementUserData(LayerWrite& w, FbxLayerElement& e) {
    FbxLayerElementWriting::WriteUserData(w.c, As<FbxLayerElementUserData>(e), kForm);
}

void EmitLayerElementMaterial(LayerWrite& w, FbxLayerElement& e) {
    const auto& indices = As<FbxLayerElementMaterial>(e).GetIndexArray();
    FbxFieldWriteScope field(w.c, "Materials");
    const int count = e.GetMappingMode() == FbxLayerElement::eAllSame ? std::min(1, indices.GetCount()) : indices.GetCount();
    for (int i = 0; i < count; ++i) w.c.PutInt(indices.GetAt(i));
}

// Texture indices point into the element's textures in the scene and into
// the node's textures in the file.
void EmitLayerElementTexture(LayerWrite& w, FbxLayerElement& e) {
    auto& textures = As<FbxLayerElementTexture>(e);
    FbxFieldContainer& c = w.c;
    c.WriteStringField("BlendMode", BlendModeName(textures.GetBlendMode()));
    c.WriteDoubleField("TextureAlpha", textures.GetAlpha());
    const bool remap = textures.GetReferenceMode() == FbxLayerElement::eIndexToDirect;
    const auto& direct = textures.GetDirectArray();
    std::unordered_map<const FbxTexture*, int> positions;
    if (remap && w.mNode) {
        const int count = w.mNode->RootProperty.GetSrcObjectCount<FbxTexture>();
        for (int i = 0; i < count; ++i) positions.emplace(w.mNode->RootProperty.GetSrcObject<FbxTexture>(i), i);
    }
    const auto& indices = textures.GetIndexArray();
    FbxFieldWriteScope field(c, "TextureId");
    for (int i = 0; i < indices.GetCount(); ++i) {
        int value = indices.GetAt(i);
        if (remap && value != -1) {
            const auto found = direct.IsValidIndex(value) ? positions.find(direct.GetAt(value)) : positions.end();
            value = found == positions.end() ? -1 : found->second;
        }
        c.PutInt(value);
    }
}

// Smoothing groups from "Version" 102; hard or smooth per edge before,
// by-polygon groups turned into edges of the written list. Its common
// fields are its own (its version and mapping depend on the target).
void EmitLayerElementSmoothing(LayerWrite& w, FbxLayerElement& e) {
    auto& smoothing = As<FbxLayerElementSmoothing>(e);
    FbxFieldContainer& c = w.c;
    const auto* mesh = FbxCast<FbxMesh>(&w.mGeometry);
    FbxArray<int> converted;
    const bool byEdge = w.mBooleanSmoothing && mesh && w.mEdges &&
                        FbxGeometryConversion::ComputeEdgeSmoothing(*mesh, *w.mEdges, smoothing, converted);
    WriteCommonFields(c, e, w.mBooleanSmoothing ? 101 : 102, byEdge ? FbxLayerElement::eByEdge : smoothing.GetMappingMode());
    FbxFieldWriteScope field(c, "Smoothing");
    if (byEdge) {
        for (int i = 0; i < converted.GetCount(); ++i) c.PutInt(converted[i] != 0 ? 1 : 0);
    } else {
        const int* values = smoothing.GetDirectArray().GetArray();
        for (int i = 0; i < smoothing.GetDirectArray().GetCount(); ++i)
            c.PutInt(w.mBooleanSmoothing ? (values[i] != 0 ? 1 : 0) : values[i]);
    }
}

struct ElementKind {
    int mType;
    int mVersion;
    void (*mEmit)(LayerWrite&, FbxLayerElement&);
};

// In writing order; smoothing writes its own common fields.
constexpr ElementKind kMeshKinds[] = {
    {FbxLayerElement::eNormal, 101, &EmitLayerElementNormal},
    {FbxLayerElement::eBinormal, 101, &EmitLayerElementBinormal},
    {FbxLayerElement::eTangent, 101, &EmitLayerElementTangent},
    {FbxLayerElement::ePolygonGroup, 101, &EmitLayerElementPolygonGroup},
    {FbxLayerElement::eVertexColor, 101, &EmitLayerElementColor},
};
constexpr ElementKind kMeshKindsAfterUVs[] = {
    {FbxLayerElement::eSmoothing, 0, &EmitLayerElementSmoothing},
    {FbxLayerElement::eUserData, 101, &EmitLayerElementUserData},
    {FbxLayerElement::eVisibility, 101, &EmitLayerElementVisibility},
    {FbxLayerElement::eEdgeCrease, 100, &EmitLayerElementEdgeCrease},
    {FbxLayerElement::eVertexCrease, 100, &EmitLayerElementVertexCrease},
    {FbxLayerElement::eHole, 100, &EmitLayerElementHole},
};

// Whether the file can hold the element in its form.
bool Writable(const LayerWrite& w, const FbxLayerElement& pElement, int pType, bool pUV) {
    const int reference = pElement.GetReferenceMode();
    if (pUV) return reference != FbxLayerElement::eIndex;
    if (FbxLayerElement::IsTextureChannel(pType)) return reference != FbxLayerElement::eDirect && w.mNode;
    switch (pType) {
        case FbxLayerElement::eMaterial: return reference != FbxLayerElement::eDirect && w.mNode;
        case FbxLayerElement::ePolygonGroup: return reference != FbxLayerElement::eDirect;
        case FbxLayerElement::eVertexColor: return reference != FbxLayerElement::eIndex;
        case FbxLayerElement::eSmoothing: {
            const int mapping = pElement.GetMappingMode();
            return reference == FbxLayerElement::eDirect &&
                   (mapping == FbxLayerElement::eByPolygon || mapping == FbxLayerElement::eByEdge);
        }
        default: return true;
    }
}

FbxLayerElement* ElementOf(const FbxLayer& pLayer, int pType, bool pUV) {
    return pLayer.GetLayerElementOfType(pType, pUV);
}

// Every distinct element of a kind on the geometry's layers, in layer
// order: written (and numbered) or left out.
void EmitKind(LayerWrite& w, int pType, bool pUV, int pVersion, void (*pEmit)(LayerWrite&, FbxLayerElement&)) {
    for (int i = 0; i < w.mGeometry.GetLayerCount(); ++i) {
        FbxLayerElement* element = ElementOf(*w.mGeometry.GetLayer(i), pType, pUV);
        if (!element || w.mNumbers.count(element) || w.mLeftOut.count(element)) continue;
        if (!Writable(w, *element, pType, pUV)) {
            w.mLeftOut.insert(element);
            continue;
        }
        const int number = w.Count(pType, pUV)++;
        w.mNumbers.emplace(element, number);
        FbxFieldWriteScope field(w.c, FieldName(pType, pUV));
        w.c.PutInt(number);
        FbxBlockWriteScope block(w.c);
        if (pType != FbxLayerElement::eSmoothing) WriteCommonFields(w.c, *element, pVersion, element->GetMappingMode());
        pEmit(w, *element);
    }
}

// Layers holding nothing are left out, and the others numbered without
// gaps.
void EmitLayers(LayerWrite& w) {
    int written = 0;
    for (int i = 0; i < w.mGeometry.GetLayerCount(); ++i) {
        const FbxLayer& layer = *w.mGeometry.GetLayer(i);
        // The layer's entries: kind, whether a UV set, element.
        struct Entry {
            int mType;
            bool mUV;
            const FbxLayerElement* mElement;
        };
        std::vector<Entry> entries;
        for (const int type : FbxLayerElementWriting::kLayerEntryOrder)
            if (const FbxLayerElement* element = ElementOf(layer, type, false)) entries.push_back({type, false, element});
        for (int type = FbxLayerElement::sTypeTextureStartIndex; type <= FbxLayerElement::sTypeTextureEndIndex; ++type)
            for (const bool uv : {false, true})
                if (const FbxLayerElement* element = ElementOf(layer, type, uv)) entries.push_back({type, uv, element});
        if (entries.empty()) continue;
        std::vector<FbxLayerElementWriting::LayerEntry> named;
        for (const Entry& entry : entries) {
            const auto found = w.mNumbers.find(entry.mElement);
            named.push_back({FieldName(entry.mType, entry.mUV),
                             found != w.mNumbers.end() ? found->second : w.Count(entry.mType, entry.mUV)});
        }
        FbxLayerElementWriting::WriteLayer(w.c, written++, named);
    }
}

}  // namespace

bool FbxWriterV6Engine::EmitGeometryLayers(FbxGeometry& pGeometry, const FbxArray<int>* pEdges,
                                           const FbxGeometry* pHeldBy) {
    FbxNode* node = CurrentNode() ? CurrentNode() : (pHeldBy ? pHeldBy : &pGeometry)->GetNode(0);
    LayerWrite w{Container(), pGeometry, node, BooleanSmoothing(), pEdges, {}, {}};
    w.c.WriteIntField("GeometryVersion", 124);
    if (pGeometry.Is<FbxMesh>()) {
        for (const ElementKind& kind : kMeshKinds) EmitKind(w, kind.mType, false, kind.mVersion, kind.mEmit);
        for (int type = FbxLayerElement::sTypeTextureStartIndex; type <= FbxLayerElement::sTypeTextureEndIndex; ++type)
            EmitKind(w, type, true, 101, &EmitLayerElementUV);
        for (const ElementKind& kind : kMeshKindsAfterUVs) EmitKind(w, kind.mType, false, kind.mVersion, kind.mEmit);
    } else {
        // Surfaces carry texture coordinates too; left out, the "Layer"
        // block would point at a UV set the file does not hold.
        for (int type = FbxLayerElement::sTypeTextureStartIndex; type <= FbxLayerElement::sTypeTextureEndIndex; ++type)
            EmitKind(w, type, true, 101, &EmitLayerElementUV);
    }
    EmitKind(w, FbxLayerElement::eMaterial, false, 101, &EmitLayerElementMaterial);
    for (int type = FbxLayerElement::sTypeTextureStartIndex; type <= FbxLayerElement::sTypeTextureEndIndex; ++type)
        EmitKind(w, type, false, 101, &EmitLayerElementTexture);
    EmitLayers(w);
    return true;
}
