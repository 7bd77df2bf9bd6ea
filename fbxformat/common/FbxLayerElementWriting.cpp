#include "fbxformat/common/FbxLayerElementWriting.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "fbxformat/common/FbxLayerElementKinds.h"
#include "fbxformat/common/FbxLayerFileNames.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxGeometryConversion.h"
#include "kit/geometry/FbxLayerContainer.h"

namespace FbxLayerElementWriting {

namespace {

// The kinds in the order a "Layer" block lists them; texture channels follow.
constexpr int kLayerEntryOrder[] = {
    FbxLayerElement::eNormal,     FbxLayerElement::eBinormal,     FbxLayerElement::eTangent,
    FbxLayerElement::eMaterial,   FbxLayerElement::ePolygonGroup, FbxLayerElement::eVertexColor,
    FbxLayerElement::eSmoothing,  FbxLayerElement::eVertexCrease, FbxLayerElement::eEdgeCrease,
    FbxLayerElement::eHole,       FbxLayerElement::eUserData,     FbxLayerElement::eVisibility,
};

// "Version", "Name" and the mapping and reference names, which open every
// element block.
void WriteCommonFields(FbxFieldContainer& c, int pVersion, const char* pName, int pMapping, int pReference) {
    c.WriteIntField("Version", pVersion);
    c.WriteStringField("Name", pName);
    c.WriteStringField("MappingInformationType", FbxLayerFileNames::MappingModeName(pMapping));
    c.WriteStringField("ReferenceInformationType", FbxLayerFileNames::ReferenceModeName(pReference));
}

bool IsNumeric(EFbxType pType) {
    return pType == eFbxBool || pType == eFbxInt || pType == eFbxFloat || pType == eFbxDouble;
}

// pCount values of a numeric column.
void PutColumn(FbxFieldContainer& c, const void* pValues, int pCount, EFbxType pType, bool pArray) {
    if (pArray) {
        switch (pType) {
            case eFbxBool: c.PutBoolArray(pCount, static_cast<const bool*>(pValues)); break;
            case eFbxInt: c.PutIntArray(pCount, static_cast<const int*>(pValues)); break;
            case eFbxFloat: c.PutFloatArray(pCount, static_cast<const float*>(pValues)); break;
            default: c.PutDoubleArray(pCount, static_cast<const double*>(pValues)); break;
        }
        return;
    }
    for (int i = 0; i < pCount; ++i) {
        switch (pType) {
            case eFbxBool: c.PutInt(static_cast<const bool*>(pValues)[i] ? 1 : 0); break;
            case eFbxInt: c.PutInt(static_cast<const int*>(pValues)[i]); break;
            case eFbxFloat: c.PutFloat(static_cast<const float*>(pValues)[i]); break;
            default: c.PutDouble(static_cast<const double*>(pValues)[i]); break;
        }
    }
}

// A numeric column under pField.
void WriteColumn(FbxFieldContainer& c, const char* pField, const void* pValues, int pCount, EFbxType pType,
                 const ValueForm& pForm) {
    if (pCount <= 0 && pForm.mEmptyOmitted) return;
    FbxFieldWriteScope field(c, pField);
    if (pCount > 0 || pForm.mArrays) PutColumn(c, pValues, pCount, pType, pForm.mArrays);
}

template <class T>
void WriteColumn(FbxFieldContainer& c, const char* pField, const FbxLayerElementArrayTemplate<T>& pValues,
                 EFbxType pType, const ValueForm& pForm) {
    WriteColumn(c, pField, pValues.GetArray(), pValues.GetCount(), pType, pForm);
}

// "UserDataId", a "UserDataArray" block per column, and "UserDataIndex"
// when indexed to the values.
void WriteUserData(FbxFieldContainer& c, FbxLayerElementUserData& pElement, const ValueForm& pForm) {
    c.WriteIntField("UserDataId", pElement.GetId());
    for (int j = 0; j < pElement.GetDirectArrayCount(); ++j) {
        const FbxDataType type = pElement.GetDataType(j);
        const EFbxType code = type.ToEnum();
        if (pForm.mNumericColumnsOnly && !IsNumeric(code)) continue;
        FbxFieldWriteScope columnField(c, "UserDataArray");
        FbxBlockWriteScope columnBlock(c);
        c.WriteStringField("UserDataType", type.GetName());
        c.WriteStringField("UserDataName", pElement.GetDataName(j));
        const FbxLayerElementArray* column = pElement.GetDirectArrayVoid(j);
        const int count = column && IsNumeric(code) ? column->GetCount() : 0;
        WriteColumn(c, "UserData", count > 0 ? column->GetData() : nullptr, count, code, pForm);
    }
    if (pElement.GetReferenceMode() == FbxLayerElement::eIndexToDirect)
        WriteColumn(c, "UserDataIndex", pElement.GetIndexArray(), eFbxInt, pForm);
}

// One "LayerElement" entry of a "Layer" block.
struct LayerEntry {
    const char* mType;
    int mTypedIndex;
};

// A "Layer" block numbered pNumber, "Version" 100, its entries in order.
void WriteLayer(FbxFieldContainer& c, int pNumber, const std::vector<LayerEntry>& pEntries) {
    FbxFieldWriteScope layerField(c, "Layer");
    c.PutInt(pNumber);
    FbxBlockWriteScope layerBlock(c);
    c.WriteIntField("Version", 100);
    for (const LayerEntry& entry : pEntries) {
        FbxFieldWriteScope entryField(c, "LayerElement");
        FbxBlockWriteScope entryBlock(c);
        c.WriteStringField("Type", entry.mType);
        c.WriteIntField("TypedIndex", entry.mTypedIndex);
    }
}

using FbxLayerElementKinds::As;
using FbxLayerElementKinds::Kind;
constexpr int kChannels = FbxLayerElement::sTypeTextureCount;
constexpr int kLeftOut = -1;

// Where a layer holds an element: a kind code (texture channels by theirs),
// and whether it is the channel's UV set.
struct Slot {
    int mType;
    bool mUV;
};

// The block and entry name of a slot.
const char* FieldName(const Slot& pSlot) {
    if (FbxLayerElement::IsTextureChannel(pSlot.mType)) {
        const int channel = pSlot.mType - FbxLayerElement::sTypeTextureStartIndex;
        return pSlot.mUV ? FbxLayerFileNames::kUVNames[channel] : FbxLayerFileNames::kTextureNames[channel];
    }
    return FbxLayerFileNames::BlockName(pSlot.mType);
}

// The kind whose fields a slot's block holds; UV sets of every channel
// are one kind, texture channels none.
const Kind* KindOf(const Slot& pSlot) {
    if (pSlot.mUV) return &FbxLayerElementKinds::kUVKind;
    for (const Kind& kind : FbxLayerElementKinds::kKinds)
        if (kind.mType == pSlot.mType) return &kind;
    return nullptr;
}

// What one geometry's write keeps: the number each written element got,
// the elements left out, and per slot kind how many were written.
struct LayerWrite {
    FbxFieldContainer& c;
    const Dialect& mDialect;
    const Source& mSource;
    std::unordered_map<const FbxLayerElement*, int> mNumbers;
    std::unordered_set<const FbxLayerElement*> mLeftOut;
    int mWritten[FbxLayerElement::eTypeCount] = {};
    int mUVsWritten[kChannels] = {};

    int& Count(const Slot& pSlot) {
        return pSlot.mUV ? mUVsWritten[pSlot.mType - FbxLayerElement::sTypeTextureStartIndex] : mWritten[pSlot.mType];
    }
};

// Whether the file holds an element in its own form, where unwritable
// elements are left out.
bool Writable(const LayerWrite& w, const FbxLayerElement& pElement, const Slot& pSlot) {
    const int reference = pElement.GetReferenceMode();
    if (pSlot.mUV) return reference != FbxLayerElement::eIndex;
    switch (pSlot.mType) {
        case FbxLayerElement::eMaterial: return reference != FbxLayerElement::eDirect && w.mSource.mNode;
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

// The nearest form the file holds: colours and UV sets indexed without
// "IndexToDirect" are written so (the indices point into the values
// alike); materials and polygon groups hold indices only; indexed smoothing
// is written with its values looked up.
int NearestReferenceMode(const FbxLayerElement& pElement, const Slot& pSlot) {
    const int mode = pElement.GetReferenceMode();
    switch (pSlot.mUV ? int(FbxLayerElement::eUV) : pSlot.mType) {
        case FbxLayerElement::eVertexColor:
        case FbxLayerElement::eUV:
            return mode == FbxLayerElement::eDirect ? mode : int(FbxLayerElement::eIndexToDirect);
        case FbxLayerElement::eMaterial:
        case FbxLayerElement::ePolygonGroup: return FbxLayerElement::eIndexToDirect;
        case FbxLayerElement::eSmoothing:
        case FbxLayerElement::eVisibility:
        case FbxLayerElement::eEdgeCrease:
        case FbxLayerElement::eVertexCrease:
        case FbxLayerElement::eHole: return FbxLayerElement::eDirect;
        default: return mode;
    }
}

// The reference mode an element is written with, or kLeftOut. Texture
// elements hold indices into the node's textures: they need the node and
// an index list.
int WrittenReferenceMode(const LayerWrite& w, const FbxLayerElement& pElement, const Slot& pSlot) {
    if (FbxLayerElement::IsTextureChannel(pSlot.mType) && !pSlot.mUV)
        return w.mSource.mNode && pElement.GetReferenceMode() != FbxLayerElement::eDirect ? pElement.GetReferenceMode()
                                                                                          : kLeftOut;
    if (!w.mDialect.mUnwritableLeftOut) return NearestReferenceMode(pElement, pSlot);
    return Writable(w, pElement, pSlot) ? pElement.GetReferenceMode() : kLeftOut;
}

int ElementVersion(const Dialect& pDialect, const Slot& pSlot) {
    switch (pSlot.mUV ? int(FbxLayerElement::eUV) : pSlot.mType) {
        case FbxLayerElement::eNormal:
        case FbxLayerElement::eBinormal:
        case FbxLayerElement::eTangent: return pDialect.mVectorW ? 102 : 101;
        case FbxLayerElement::eSmoothing: return pDialect.mBooleanSmoothing ? 101 : 102;
        case FbxLayerElement::eEdgeCrease:
        case FbxLayerElement::eVertexCrease:
        case FbxLayerElement::eHole: return 100;
        default: return 101;
    }
}

// pCount items of pWidth doubles each, pStride bytes apart.
void PutDoubleRun(FbxFieldContainer& c, int pCount, const double* pFirst, int pWidth, size_t pStride, bool pArray) {
    if (pArray) {
        c.PutDoubleArray(pCount, pFirst, pWidth, pStride);
        return;
    }
    const char* bytes = reinterpret_cast<const char*>(pFirst);
    for (int i = 0; i < pCount; ++i)
        c.PutDoubles(reinterpret_cast<const double*>(bytes + static_cast<size_t>(i) * pStride), pWidth);
}

// pCount values of a vector, colour or UV element under pField, pWidth
// doubles of each from pFirst on, pStride bytes apart. An empty list kept
// (pKeptEmpty) is written as one without values all the same.
void WriteDoubles(LayerWrite& w, const char* pField, int pCount, const double* pFirst, int pWidth, size_t pStride,
                  bool pKeptEmpty) {
    if (pCount <= 0 && w.mDialect.mForm.mEmptyOmitted && !pKeptEmpty) return;
    FbxFieldWriteScope field(w.c, pField);
    PutDoubleRun(w.c, pCount, pCount > 0 ? pFirst : nullptr, pWidth, pStride, w.mDialect.mForm.mArrays);
}

// Normals, binormals and tangents: x, y, z of each, then the "W" values
// when the dialect has them. An empty element still has its (empty) list:
// readers take a block without one for a broken element, and some drop the
// whole geometry.
void WriteVectors(LayerWrite& w, FbxLayerElement& pElement, const Kind& pKind) {
    const auto& values = static_cast<FbxLayerElementTemplate<FbxVector4>&>(pElement).GetDirectArray();
    const int count = values.GetCount();
    const FbxVector4* first = count > 0 ? values.GetArray() : nullptr;
    WriteDoubles(w, pKind.mDataField, count, first ? &(*first)[0] : nullptr, 3, sizeof(FbxVector4), true);
    if (!w.mDialect.mVectorW) return;
    const std::string wField = std::string(pKind.mDataField) + "W";
    WriteDoubles(w, wField.c_str(), count, first ? &(*first)[3] : nullptr, 1, sizeof(FbxVector4), true);
}

void WriteColors(LayerWrite& w, FbxLayerElement& pElement, const Kind& pKind) {
    const auto& values = As<FbxLayerElementVertexColor>(pElement).GetDirectArray();
    const int count = values.GetCount();
    WriteDoubles(w, pKind.mDataField, count, count > 0 ? &values.GetArray()[0].mRed : nullptr, 4, sizeof(FbxColor),
                 false);
}

void WriteUVs(LayerWrite& w, FbxLayerElement& pElement, const Kind& pKind) {
    const auto& values = As<FbxLayerElementUV>(pElement).GetDirectArray();
    const int count = values.GetCount();
    WriteDoubles(w, pKind.mDataField, count, count > 0 ? &values.GetArray()[0][0] : nullptr, 2, sizeof(FbxVector2),
                 false);
}

// The index list of an element under its kind's index field; a material
// element mapped one for all holds its first index only.
void WriteIndices(LayerWrite& w, FbxLayerElement& pElement, const Kind& pKind) {
    const auto& indices = *FbxLayerElementKinds::IndexArrayOf(pElement);
    int count = indices.GetCount();
    if (pElement.GetType() == FbxLayerElement::eMaterial && pElement.GetMappingMode() == FbxLayerElement::eAllSame)
        count = std::min(1, count);
    WriteColumn(w.c, pKind.mIndexField, count > 0 ? indices.GetArray() : nullptr, count, eFbxInt, w.mDialect.mForm);
}

// The fields of a kind's block after the common ones (smoothing has a
// writer of its own).
void WriteKindData(LayerWrite& w, FbxLayerElement& pElement, const Kind& pKind, int pReference) {
    using Data = FbxLayerElementKinds::Data;
    const ValueForm& form = w.mDialect.mForm;
    switch (pKind.mData) {
        case Data::eVector: WriteVectors(w, pElement, pKind); break;
        case Data::eColor: WriteColors(w, pElement, pKind); break;
        case Data::eUV: WriteUVs(w, pElement, pKind); break;
        case Data::eBool:
            WriteColumn(w.c, pKind.mDataField, static_cast<FbxLayerElementTemplate<bool>&>(pElement).GetDirectArray(),
                        eFbxBool, form);
            break;
        case Data::eDouble:
            WriteColumn(w.c, pKind.mDataField, As<FbxLayerElementCrease>(pElement).GetDirectArray(), eFbxDouble, form);
            break;
        default: break;
    }
    if (pKind.mIndexField && FbxLayerElementKinds::ReadsIndex(pKind, pReference)) WriteIndices(w, pElement, pKind);
}

// Smoothing with its common fields, whose mapping may be the written
// values' own: boolean smoothing of a mesh goes out by edge, against the
// edge list written with it, where it can; indexed smoothing is written
// with its values looked up.
void WriteSmoothing(LayerWrite& w, FbxLayerElement& pElement, const Slot& pSlot, int pReference) {
    auto& smoothing = As<FbxLayerElementSmoothing>(pElement);
    const auto& direct = smoothing.GetDirectArray();
    std::vector<int> values;
    if (smoothing.GetReferenceMode() == FbxLayerElement::eDirect) {
        values.assign(direct.GetArray(), direct.GetArray() + direct.GetCount());
    } else {
        values.resize(static_cast<size_t>(smoothing.GetIndexArray().GetCount()));
        for (size_t i = 0; i < values.size(); ++i) smoothing.GetMappedValue(static_cast<int>(i), values[i]);
    }
    int mapping = smoothing.GetMappingMode();
    if (w.mDialect.mBooleanSmoothing) {
        const auto* mesh = FbxCast<FbxMesh>(&w.mSource.mGeometry);
        FbxArray<int> byEdge;
        if (mesh && w.mSource.mEdges &&
            FbxGeometryConversion::ComputeEdgeSmoothing(*mesh, *w.mSource.mEdges, smoothing, byEdge)) {
            values.assign(byEdge.GetArray(), byEdge.GetArray() + byEdge.GetCount());
            mapping = FbxLayerElement::eByEdge;
        }
        for (int& value : values) value = value != 0 ? 1 : 0;
    }
    WriteCommonFields(w.c, ElementVersion(w.mDialect, pSlot), pElement.GetName(), mapping, pReference);
    WriteColumn(w.c, "Smoothing", values.data(), static_cast<int>(values.size()), eFbxInt, w.mDialect.mForm);
}

// One element's block, numbered pNumber.
void WriteElement(LayerWrite& w, FbxLayerElement& pElement, const Slot& pSlot, int pReference, int pNumber) {
    FbxFieldWriteScope field(w.c, FieldName(pSlot));
    w.c.PutInt(pNumber);
    FbxBlockWriteScope block(w.c);
    if (pSlot.mType == FbxLayerElement::eSmoothing) {
        WriteSmoothing(w, pElement, pSlot, pReference);
        return;
    }
    WriteCommonFields(w.c, ElementVersion(w.mDialect, pSlot), pElement.GetName(), pElement.GetMappingMode(), pReference);
    if (pSlot.mType == FbxLayerElement::eUserData) {
        WriteUserData(w.c, As<FbxLayerElementUserData>(pElement), w.mDialect.mForm);
    } else if (const Kind* kind = KindOf(pSlot)) {
        WriteKindData(w, pElement, *kind, pReference);
    } else {
        w.mDialect.mTextureData(w.c, As<FbxLayerElementTexture>(pElement), *w.mSource.mNode);
    }
}

// Every distinct element of a slot on the geometry's layers, in layer
// order: written (and numbered) or left out.
void WriteSlot(LayerWrite& w, const Slot& pSlot) {
    FbxLayerContainer& geometry = w.mSource.mGeometry;
    for (int i = 0; i < geometry.GetLayerCount(); ++i) {
        const FbxLayer* layer = geometry.GetLayer(i);
        FbxLayerElement* element = layer ? layer->GetLayerElementOfType(pSlot.mType, pSlot.mUV) : nullptr;
        if (!element || w.mNumbers.count(element) || w.mLeftOut.count(element)) continue;
        const int reference = WrittenReferenceMode(w, *element, pSlot);
        if (reference == kLeftOut) {
            w.mLeftOut.insert(element);
            continue;
        }
        const int number = w.Count(pSlot)++;
        w.mNumbers.emplace(element, number);
        WriteElement(w, *element, pSlot, reference, number);
    }
}

// The writing order of the kinds; eUV stands for the UV sets of every
// channel, the first channel's code for the texture elements of every one.
constexpr int kBlockOrder[] = {
    FbxLayerElement::eNormal,     FbxLayerElement::eBinormal,     FbxLayerElement::eTangent,
    FbxLayerElement::ePolygonGroup, FbxLayerElement::eVertexColor, FbxLayerElement::eUV,
    FbxLayerElement::eSmoothing,  FbxLayerElement::eUserData,     FbxLayerElement::eVisibility,
    FbxLayerElement::eEdgeCrease, FbxLayerElement::eVertexCrease, FbxLayerElement::eHole,
    FbxLayerElement::eMaterial,   FbxLayerElement::sTypeTextureStartIndex,
};

bool Selected(const LayerWrite& w, int pType) {
    if (pType == FbxLayerElement::sTypeTextureStartIndex && !w.mDialect.mTextureData) return false;
    switch (w.mSource.mKinds) {
        case Kinds::eAll: return true;
        case Kinds::eUVSetsAndMaterials:
            return pType == FbxLayerElement::eUV || pType == FbxLayerElement::eMaterial ||
                   pType == FbxLayerElement::sTypeTextureStartIndex;
        default: return pType == FbxLayerElement::eMaterial;
    }
}

void WriteElements(LayerWrite& w) {
    for (const int type : kBlockOrder) {
        if (!Selected(w, type)) continue;
        const bool perChannel = type == FbxLayerElement::eUV || type == FbxLayerElement::sTypeTextureStartIndex;
        if (!perChannel) {
            WriteSlot(w, {type, false});
            continue;
        }
        for (int code = FbxLayerElement::sTypeTextureStartIndex; code <= FbxLayerElement::sTypeTextureEndIndex; ++code)
            WriteSlot(w, {code, type == FbxLayerElement::eUV});
    }
}

// A layer's entry for its element in a slot: the element's number, or for
// one not written (when listed) one past the last written of its kind,
// never a written one: the reader installs nothing there, or, for
// materials and textures of which none was written, one element for the
// whole geometry.
void AddEntry(LayerWrite& w, const FbxLayer& pLayer, const Slot& pSlot, std::vector<LayerEntry>& pEntries) {
    const FbxLayerElement* element = pLayer.GetLayerElementOfType(pSlot.mType, pSlot.mUV);
    if (!element) return;
    const auto found = w.mNumbers.find(element);
    if (found != w.mNumbers.end()) {
        pEntries.push_back({FieldName(pSlot), found->second});
        return;
    }
    const bool textures = FbxLayerElement::IsTextureChannel(pSlot.mType) && !pSlot.mUV;
    if (w.mDialect.mEntriesForUnwritten || textures) pEntries.push_back({FieldName(pSlot), w.Count(pSlot)});
}

void WriteLayers(LayerWrite& w) {
    FbxLayerContainer& geometry = w.mSource.mGeometry;
    int written = 0;
    for (int i = 0; i < geometry.GetLayerCount(); ++i) {
        const FbxLayer* layer = geometry.GetLayer(i);
        if (!layer) continue;
        std::vector<LayerEntry> entries;
        for (const int type : kLayerEntryOrder) AddEntry(w, *layer, {type, false}, entries);
        for (int code = FbxLayerElement::sTypeTextureStartIndex; code <= FbxLayerElement::sTypeTextureEndIndex; ++code)
            for (const bool uv : {false, true}) AddEntry(w, *layer, {code, uv}, entries);
        if (!entries.empty()) WriteLayer(w.c, written++, entries);
    }
}

}  // namespace

bool WriteLayerBlocks(FbxFieldContainer& c, const Dialect& pDialect, const Source& pSource) {
    LayerWrite w{c, pDialect, pSource, {}, {}};
    WriteElements(w);
    WriteLayers(w);
    return !w.mNumbers.empty();
}

}  // namespace FbxLayerElementWriting
