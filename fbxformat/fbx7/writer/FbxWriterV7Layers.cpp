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

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/common/FbxLayerFileNames.h"
#include "fbxformat/fbx7/writer/FbxWriterV7Engine.h"
#include "kit/geometry/FbxLayerContainer.h"
#include "kit/geometry/FbxLayerElement.h"

namespace {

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

void WriteIndexArray(FbxFieldContainer& c, const char* pName, const FbxLayerElementArrayTemplate<int>& pIndices) {
    if (pIndices.GetCount() <= 0) return;
    c.StartField(pName);
    c.PutIntArray(pIndices.GetCount(), pIndices.GetArray());
    c.FinishField();
}

// Normals, binormals and tangents: x, y, z of each vector, then its w.
void WriteVectors(FbxFieldContainer& c, const FbxLayerElementTemplate<FbxVector4>& pElement, const char* pName,
                  bool pWithW) {
    // An empty element still has its (empty) array: readers take a block
    // without one for a broken element, and some drop the whole geometry.
    const auto& values = pElement.GetDirectArray();
    const int count = values.GetCount();
    const FbxVector4* first = count > 0 ? values.GetArray() : nullptr;
    c.StartField(pName);
    c.PutDoubleArray(count, first ? &(*first)[0] : nullptr, 3, sizeof(FbxVector4));
    c.FinishField();
    if (pWithW) {
        const std::string wName = std::string(pName) + "W";
        c.StartField(wName.c_str());
        c.PutDoubleArray(count, first ? &(*first)[3] : nullptr, 1, sizeof(FbxVector4));
        c.FinishField();
    }
    if (pElement.GetReferenceMode() != FbxLayerElement::eDirect)
        WriteIndexArray(c, (std::string(pName) + "Index").c_str(), pElement.GetIndexArray());
}

template <class T>
void WriteBools(FbxFieldContainer& c, const char* pName, const FbxLayerElementArrayTemplate<T>& pValues) {
    if (pValues.GetCount() <= 0) return;
    c.StartField(pName);
    c.PutBoolArray(pValues.GetCount(), pValues.GetArray());
    c.FinishField();
}

void WriteDoubles(FbxFieldContainer& c, const char* pName, const FbxLayerElementArrayTemplate<double>& pValues) {
    if (pValues.GetCount() <= 0) return;
    c.StartField(pName);
    c.PutDoubleArray(pValues.GetCount(), pValues.GetArray());
    c.FinishField();
}

void WriteUserData(FbxFieldContainer& c, FbxLayerElementUserData& pElement) {
    c.WriteIntField("UserDataId", pElement.GetId());
    for (int j = 0; j < pElement.GetDirectArrayCount(); ++j) {
        const FbxDataType type = pElement.GetDataType(j);
        const EFbxType code = type.ToEnum();
        if (code != eFbxBool && code != eFbxInt && code != eFbxFloat && code != eFbxDouble) continue;
        FbxLayerElementArray* column = pElement.GetDirectArrayVoid(j);
        c.StartField("UserDataArray");
        c.StartBlock();
        c.WriteStringField("UserDataType", type.GetName());
        c.WriteStringField("UserDataName", pElement.GetDataName(j) ? pElement.GetDataName(j) : "");
        const int count = column ? column->GetCount() : 0;
        if (count > 0) {
            c.StartField("UserData");
            const void* data = column->GetData();
            switch (code) {
                case eFbxBool: c.PutBoolArray(count, static_cast<const bool*>(data)); break;
                case eFbxInt: c.PutIntArray(count, static_cast<const int*>(data)); break;
                case eFbxFloat: c.PutFloatArray(count, static_cast<const float*>(data)); break;
                default: c.PutDoubleArray(count, static_cast<const double*>(data)); break;
            }
            c.FinishField();
        }
        c.FinishBlock();
        c.FinishField();
    }
    if (pElement.GetReferenceMode() == FbxLayerElement::eIndexToDirect)
        WriteIndexArray(c, "UserDataIndex", pElement.GetIndexArray());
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
                c.StartField("Materials");
                c.PutIntArray(1, indices.GetArray());
                c.FinishField();
            } else {
                WriteIndexArray(c, "Materials", indices);
            }
            break;
        }
        case FbxLayerElement::ePolygonGroup:
            WriteIndexArray(c, "PolygonGroup", As<FbxLayerElementPolygonGroup>(pElement).GetIndexArray());
            break;
        case FbxLayerElement::eVertexColor: {
            auto& element = As<FbxLayerElementVertexColor>(pElement);
            const auto& values = element.GetDirectArray();
            if (values.GetCount() > 0) {
                c.StartField("Colors");
                c.PutDoubleArray(values.GetCount(), &values.GetArray()[0].mRed, 4, sizeof(FbxColor));
                c.FinishField();
            }
            if (indexed) WriteIndexArray(c, "ColorIndex", element.GetIndexArray());
            break;
        }
        case FbxLayerElement::eUV: {
            auto& element = As<FbxLayerElementUV>(pElement);
            const auto& values = element.GetDirectArray();
            if (values.GetCount() > 0) {
                c.StartField("UV");
                c.PutDoubleArray(values.GetCount(), &values.GetArray()[0][0], 2, sizeof(FbxVector2));
                c.FinishField();
            }
            if (indexed) WriteIndexArray(c, "UVIndex", element.GetIndexArray());
            break;
        }
        case FbxLayerElement::eSmoothing: {
            auto& element = As<FbxLayerElementSmoothing>(pElement);
            if (element.GetReferenceMode() == FbxLayerElement::eDirect) {
                WriteIndexArray(c, "Smoothing", element.GetDirectArray());
                break;
            }
            const auto& indices = element.GetIndexArray();
            std::vector<int> looked(static_cast<size_t>(indices.GetCount()));
            for (int i = 0; i < indices.GetCount(); ++i) element.GetMappedValue(i, looked[static_cast<size_t>(i)]);
            if (!looked.empty()) {
                c.StartField("Smoothing");
                c.PutIntArray(static_cast<int64_t>(looked.size()), looked.data());
                c.FinishField();
            }
            break;
        }
        case FbxLayerElement::eUserData: WriteUserData(c, As<FbxLayerElementUserData>(pElement)); break;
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
            c.StartField(pBlockName);
            c.PutInt(next++);
            c.StartBlock();
            c.WriteIntField("Version", ElementVersion(pType, withW));
            c.WriteStringField("Name", element->GetName());
            c.WriteStringField("MappingInformationType", MappingModeName(element->GetMappingMode()));
            c.WriteStringField("ReferenceInformationType", ReferenceModeName(WrittenReferenceMode(*element)));
            WriteElementData(c, *element, withW);
            c.FinishBlock();
            c.FinishField();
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
    // Entries in the order of the kind codes, UV sets apart.
    static constexpr int kKinds[] = {
        FbxLayerElement::eNormal,      FbxLayerElement::eBinormal,  FbxLayerElement::eTangent,
        FbxLayerElement::eMaterial,    FbxLayerElement::ePolygonGroup, FbxLayerElement::eVertexColor,
        FbxLayerElement::eSmoothing,   FbxLayerElement::eVertexCrease, FbxLayerElement::eEdgeCrease,
        FbxLayerElement::eHole,        FbxLayerElement::eUserData,  FbxLayerElement::eVisibility};
    auto entry = [&](const char* pType, int pTypedIndex) {
        c.StartField("LayerElement");
        c.StartBlock();
        c.WriteStringField("Type", pType);
        c.WriteIntField("TypedIndex", pTypedIndex);
        c.FinishBlock();
        c.FinishField();
    };
    int written = 0;
    for (int j = 0; j < pGeometry.GetLayerCount(); ++j) {
        const FbxLayer* layer = pGeometry.GetLayer(j);
        if (!layer) continue;
        // Only what went out as a block, and texture elements (which need
        // none), is listed: an entry for anything else would name another
        // layer's element.
        std::vector<std::pair<const char*, int>> entries;
        for (const int type : kKinds) {
            const FbxLayerElement* element = SlotElement(*layer, type, 0);
            const auto found = element ? pMap.find(element) : pMap.end();
            if (found != pMap.end()) entries.emplace_back(FbxLayerFileNames::BlockName(type), found->second);
        }
        for (int channel = 0; channel < FbxLayerElement::sTypeTextureCount; ++channel) {
            const int code = FbxLayerElement::sTypeTextureStartIndex + channel;
            if (layer->GetTextures(code)) entries.emplace_back(FbxLayerFileNames::kTextureNames[channel], 0);
            const FbxLayerElement* uv = layer->GetUVs(code);
            const auto found = uv ? pMap.find(uv) : pMap.end();
            if (found != pMap.end()) entries.emplace_back(FbxLayerFileNames::kUVNames[channel], found->second);
        }
        if (entries.empty()) continue;
        c.StartField("Layer");
        c.PutInt(written++);
        c.StartBlock();
        c.WriteIntField("Version", 100);
        for (const auto& [type, index] : entries) entry(type, index);
        c.FinishBlock();
        c.FinishField();
    }
}
