// Layer element blocks and "Layer" blocks of a geometry or shape.
//
// Every element on a layer goes out, once however many layers hold it, and
// is numbered among the blocks of its kind (UV sets: of its channel) in the
// order written; the "Layer" entries name elements by that number, which is
// also how a reader counts the blocks. Elements in a form the file cannot
// hold are converted to the nearest form it can:
// - colours and UV sets indexed without "IndexToDirect" are written so (the
//   indices point into the values alike);
// - material and polygon-group elements hold indices only in a file, so a
//   "Direct" one is written as "IndexToDirect";
// - indexed smoothing is written with its values looked up;
// - user-data columns of a type the file cannot hold are left out.

#include <cstring>
#include <vector>

#include "fbxformat/common/FbxLayerElementWriting.h"
#include "fbxformat/common/FbxLayerFileNames.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/fbx7/writer/FbxWriterV7Engine.h"
#include "kit/geometry/FbxLayerContainer.h"
#include "kit/geometry/FbxLayerElement.h"

namespace {

using FbxLayerElementWriting::WriteInts;

// Lists as one array each; empty ones and user-data columns no reader can
// take left out.
constexpr FbxLayerElementWriting::ValueForm kForm{true, true, true};

template <class E>
E& As(FbxLayerElement& pElement) {
    return static_cast<E&>(pElement);
}

// The reference mode an element is written with.
int WrittenReferenceMode(const FbxLayerElement& pElement) {
    const int mode = pElement.GetReferenceMode();
    switch (pElement.GetType()) {
        case FbxLayerElement::eVertexColor:
        case FbxLayerElement::eUV:
            return mode == FbxLayerElement::eDirect ? mode : int(FbxLayerElement::eIndexToDirect);
        case FbxLayerElement::eMaterial:
        case FbxLayerElement::ePolygonGroup:
            return FbxLayerElement::eIndexToDirect;
        case FbxLayerElement::eSmoothing:
        case FbxLayerElement::eVisibility:
        case FbxLayerElement::eEdgeCrease:
        case FbxLayerElement::eVertexCrease:
        case FbxLayerElement::eHole:
            return FbxLayerElement::eDirect;
        default:
            return mode;
    }
}

// Normals, binormals and tangents: x, y, z of each vector, then its w.
void WriteVectors(FbxFieldContainer& c, const FbxLayerElementTemplate<FbxVector4>& pElement, const char* pName,
                  bool pWithW) {
    // An empty element still has its (empty) array: readers take a block
    // without one for a broken element, and some drop the whole geometry.
    const auto& values = pElement.GetDirectArray();
    const int count = values.GetCount();
    const FbxVector4* first = count > 0 ? values.GetArray() : nullptr;
    {
        FbxFieldWriteScope field(c, pName);
        c.PutDoubleArray(count, first ? &(*first)[0] : nullptr, 3, sizeof(FbxVector4));
    }
    if (pWithW) {
        const std::string wName = std::string(pName) + "W";
        FbxFieldWriteScope field(c, wName.c_str());
        c.PutDoubleArray(count, first ? &(*first)[3] : nullptr, 1, sizeof(FbxVector4));
    }
    if (pElement.GetReferenceMode() != FbxLayerElement::eDirect)
        WriteInts(c, (std::string(pName) + "Index").c_str(), pElement.GetIndexArray(), kForm);
}

template <class T>
void WriteBools(FbxFieldContainer& c, const char* pName, const FbxLayerElementArrayTemplate<T>& pValues) {
    if (pValues.GetCount() <= 0) return;
    FbxFieldWriteScope field(c, pName);
    c.PutBoolArray(pValues.GetCount(), pValues.GetArray());
}

void WriteDoubles(FbxFieldContainer& c, const char* pName, const FbxLayerElementArrayTemplate<double>& pValues) {
    if (pValues.GetCount() <= 0) return;
    FbxFieldWriteScope field(c, pName);
    c.PutDoubleArray(pValues.GetCount(), pValues.GetArray());
}

// The fields after the common ones, by element kind.
void WriteElementData(FbxFieldContainer& c, FbxLayerElement& pElement, bool pWithW) {
    const bool indexed = WrittenReferenceMode(pElement) == FbxLayerElement::eIndexToDirect;
    switch (pElement.GetType()) {
        case FbxLayerElement::eNormal: WriteVectors(c, As<FbxLayerElementNormal>(pElement), "Normals", pWithW); break;
        case FbxLayerElement::eBinormal: WriteVectors(c, As<FbxLayerElementBinormal>(pElement), "Binormals", pWithW); break;
        case FbxLayerElement::eTangent: WriteVectors(c, As<FbxLayerElementTangent>(pElement), "Tangents", pWithW); break;
        case FbxLayerElement::eMaterial: {
            const auto& indices = As<FbxLayerElementMaterial>(pElement).GetIndexArray();
            // One for all: the first index, when there is one.
            if (pElement.GetMappingMode() == FbxLayerElement::eAllSame && indices.GetCount() > 0) {
                FbxFieldWriteScope field(c, "Materials");
                c.PutIntArray(1, indices.GetArray());
            } else {
                WriteInts(c, "Materials", indices, kForm);
            }
            break;
        }
        case FbxLayerElement::ePolygonGroup:
            WriteInts(c, "PolygonGroup", As<FbxLayerElementPolygonGroup>(pElement).GetIndexArray(), kForm);
            break;
        case FbxLayerElement::eVertexColor: {
            auto& element = As<FbxLayerElementVertexColor>(pElement);
            const auto& values = element.GetDirectArray();
            if (values.GetCount() > 0) {
                FbxFieldWriteScope field(c, "Colors");
                c.PutDoubleArray(values.GetCount(), &values.GetArray()[0].mRed, 4, sizeof(FbxColor));
            }
            if (indexed) WriteInts(c, "ColorIndex", element.GetIndexArray(), kForm);
            break;
        }
        case FbxLayerElement::eUV: {
            auto& element = As<FbxLayerElementUV>(pElement);
            const auto& values = element.GetDirectArray();
            if (values.GetCount() > 0) {
                FbxFieldWriteScope field(c, "UV");
                c.PutDoubleArray(values.GetCount(), &values.GetArray()[0][0], 2, sizeof(FbxVector2));
            }
            if (indexed) WriteInts(c, "UVIndex", element.GetIndexArray(), kForm);
            break;
        }
        case FbxLayerElement::eSmoothing: {
            auto& element = As<FbxLayerElementSmoothing>(pElement);
            if (element.GetReferenceMode() == FbxLayerElement::eDirect) {
                WriteInts(c, "Smoothing", element.GetDirectArray(), kForm);
                break;
            }
            const auto& indices = element.GetIndexArray();
            std::vector<int> looked(static_cast<size_t>(indices.GetCount()));
            for (int i = 0; i < indices.GetCount(); ++i) element.GetMappedValue(i, looked[static_cast<size_t>(i)]);
            if (!looked.empty()) {
                FbxFieldWriteScope field(c, "Smoothing");
                c.PutIntArray(static_cast<int64_t>(looked.size()), looked.data());
            }
            break;
        }
        case FbxLayerElement::eUserData:
            FbxLayerElementWriting::WriteUserData(c, As<FbxLayerElementUserData>(pElement), kForm);
            break;
        case FbxLayerElement::eVisibility:
            WriteBools(c, "Visibility", As<FbxLayerElementVisibility>(pElement).GetDirectArray());
            break;
        case FbxLayerElement::eEdgeCrease:
            WriteDoubles(c, "EdgeCrease", As<FbxLayerElementCrease>(pElement).GetDirectArray());
            break;
        case FbxLayerElement::eVertexCrease:
            WriteDoubles(c, "VertexCrease", As<FbxLayerElementCrease>(pElement).GetDirectArray());
            break;
        case FbxLayerElement::eHole: WriteBools(c, "Hole", As<FbxLayerElementHole>(pElement).GetDirectArray()); break;
        default: break;
    }
}

int ElementVersion(int pType, bool pWithW) {
    switch (pType) {
        case FbxLayerElement::eNormal:
        case FbxLayerElement::eBinormal:
        case FbxLayerElement::eTangent: return pWithW ? 102 : 101;
        case FbxLayerElement::eSmoothing: return 102;
        case FbxLayerElement::eEdgeCrease:
        case FbxLayerElement::eVertexCrease:
        case FbxLayerElement::eHole: return 100;
        default: return 101;
    }
}

// The element a layer holds in a slot: a kind code, or a texture channel's
// UV set (pUVChannel).
FbxLayerElement* SlotElement(const FbxLayer& pLayer, int pType, int pUVChannel) {
    if (pUVChannel) return pLayer.GetUVs(pUVChannel);
    // Creases: one class for two slots; the slot tells which.
    if (pType == FbxLayerElement::eVertexCrease) return pLayer.GetVertexCrease();
    if (pType == FbxLayerElement::eEdgeCrease) return pLayer.GetEdgeCrease();
    return pLayer.GetLayerElementOfType(pType, false);
}

}  // namespace

void FbxWriterV7Engine::EmitLayerElements(FbxLayerContainer& pGeometry, bool pAllKinds, LayerElementIndexMap& pMap) {
    FbxFieldContainer& c = mContainer;
    const bool withW = FileVersion() >= 7400;
    // Mesh order; the material block comes last for every geometry.
    static constexpr int kOrder[] = {FbxLayerElement::eNormal,      FbxLayerElement::eBinormal,
                                     FbxLayerElement::eTangent,     FbxLayerElement::ePolygonGroup,
                                     FbxLayerElement::eVertexColor, FbxLayerElement::eUV,
                                     FbxLayerElement::eSmoothing,   FbxLayerElement::eUserData,
                                     FbxLayerElement::eVisibility,  FbxLayerElement::eEdgeCrease,
                                     FbxLayerElement::eVertexCrease, FbxLayerElement::eHole,
                                     FbxLayerElement::eMaterial};
    auto writeKind = [&](int pType, int pUVChannel, const char* pBlockName) {
        int next = 0;
        for (int j = 0; j < pGeometry.GetLayerCount(); ++j) {
            const FbxLayer* layer = pGeometry.GetLayer(j);
            FbxLayerElement* element = layer ? SlotElement(*layer, pType, pUVChannel) : nullptr;
            if (!element || pMap.count(element)) continue;
            pMap[element] = next;
            FbxFieldWriteScope field(c, pBlockName);
            c.PutInt(next++);
            FbxBlockWriteScope block(c);
            FbxLayerElementWriting::WriteCommonFields(c, ElementVersion(pType, withW), element->GetName(),
                                                      element->GetMappingMode(), WrittenReferenceMode(*element));
            WriteElementData(c, *element, withW);
        }
    };
    for (const int type : kOrder) {
        if (!pAllKinds && type != FbxLayerElement::eMaterial) continue;
        if (type != FbxLayerElement::eUV) {
            writeKind(type, 0, FbxLayerFileNames::BlockName(type));
            continue;
        }
        for (int channel = 0; channel < FbxLayerElement::sTypeTextureCount; ++channel)
            writeKind(type, FbxLayerElement::sTypeTextureStartIndex + channel, FbxLayerFileNames::kUVNames[channel]);
    }
}

void FbxWriterV7Engine::EmitLayers(FbxLayerContainer& pGeometry, const LayerElementIndexMap& pMap) {
    FbxFieldContainer& c = mContainer;
    int written = 0;
    for (int j = 0; j < pGeometry.GetLayerCount(); ++j) {
        const FbxLayer* layer = pGeometry.GetLayer(j);
        if (!layer) continue;
        // Only what went out as a block, and texture elements (which need
        // none), is listed: an entry for anything else would name another
        // layer's element.
        std::vector<FbxLayerElementWriting::LayerEntry> entries;
        for (const int type : FbxLayerElementWriting::kLayerEntryOrder) {
            const FbxLayerElement* element = SlotElement(*layer, type, 0);
            const auto found = element ? pMap.find(element) : pMap.end();
            if (found != pMap.end()) entries.push_back({FbxLayerFileNames::BlockName(type), found->second});
        }
        for (int channel = 0; channel < FbxLayerElement::sTypeTextureCount; ++channel) {
            const int code = FbxLayerElement::sTypeTextureStartIndex + channel;
            if (layer->GetTextures(code)) entries.push_back({FbxLayerFileNames::kTextureNames[channel], 0});
            const FbxLayerElement* uv = layer->GetUVs(code);
            const auto found = uv ? pMap.find(uv) : pMap.end();
            if (found != pMap.end()) entries.push_back({FbxLayerFileNames::kUVNames[channel], found->second});
        }
        if (!entries.empty()) FbxLayerElementWriting::WriteLayer(c, written++, entries);
    }
}
