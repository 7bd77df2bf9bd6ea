// Layer element blocks of a geometry (or shape) body and the "Layer" blocks
// that put them on the geometry's layers.
//
// Elements of one kind are numbered in file order (UV sets per texture
// channel); a "Layer" entry names an element by its kind and that number.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/fbx7/reader/FbxReaderV7Engine.h"
#include "kit/core/FbxManager.h"
#include "kit/core/FbxObject.h"
#include "kit/core/FbxStatus.h"
#include "kit/geometry/FbxLayerContainer.h"
#include "kit/geometry/FbxLayerElement.h"
#include "fbxformat/common/FbxLayerElementKinds.h"
#include "fbxformat/common/FbxLayerFileNames.h"

namespace {

using ElementList = std::vector<FbxLayerElement*>;
using namespace FbxLayerElementKinds;

void NoteUndecodedArray(FbxStatus& pStatus, const char* pField) {
    pStatus.SetCode(FbxStatus::eInvalidParameter, "Array %s could not be decoded (invalid data)", pField);
}

// Three doubles per vector into four-double vectors with w = 0; from
// version 102 a "...W" field gives the w of each.
void ReadVectors(FbxFieldContainer& c, FbxLayerElementArrayTemplate<FbxVector4>& pArray, const char* pField,
                 int pVersion, FbxStatus& pStatus) {
    if (!c.FindField(pField)) return;
    const std::string wField = std::string(pField) + "W";
    // The w values are written over the decoded vectors: those are waited for.
    const bool hasW = pVersion >= 102 && c.FindField(wField.c_str());
    if (hasW) c.FindField(pField);
    // The packed x, y, z go straight into the array's vectors (a vector
    // takes more room than its three stored doubles), spread as decoded.
    bool inPlace = false;
    std::vector<double> buffer;
    auto room = [&](int pCount, FbxArrayRoom& pRoom) -> double* {
        if (pRoom.mSpreadOffered) {
            pArray.SetCountUninitialized(pCount / 3);
            inPlace = pRoom.mSpread = true;
            return reinterpret_cast<double*>(pArray.GetArray());
        }
        buffer.resize(size_t(pCount));
        return buffer.data();
    };
    const int taken =
        c.NextTriplesInto(0.0, room);
    if (taken < 0) NoteUndecodedArray(pStatus, pField);
    const int vectors = taken > 0 ? taken / 3 : 0;
    if (!inPlace || taken <= 0) pArray.SetCountUninitialized(vectors);
    FbxVector4* target = pArray.GetArray();
    if (!inPlace) {
        const double* values = buffer.data();
        for (int j = 0; j < vectors; ++j, values += 3) target[j] = FbxVector4(values[0], values[1], values[2], 0.0);
    }
    c.CloseField();
    if (!hasW || !c.FindField(wField.c_str())) return;
    int wCount = 0;
    const double* w = c.NextDoubleArray(&wCount);
    if (!w) wCount = 0;
    if (wCount != vectors) pStatus.SetCode(FbxStatus::eInvalidParameter, "Data array size mismatch (%s)", wField.c_str());
    for (int j = 0; j < std::min(vectors, wCount); ++j) target[j][3] = w[j];
    c.CloseField();
}

// An array whose stored elements are the kit's items, decoded straight into
// the array.
template <class T>
void NextDirect(FbxFieldContainer& c, FbxLayerElementArrayTemplate<T>& pArray, const char* pField, FbxStatus* pStatus) {
    const int taken = c.NextArrayInto<T>([&](int pCount) {
        pArray.SetCountUninitialized(pCount);
        return pArray.GetArray();
    });
    if (taken < 0 && pStatus) NoteUndecodedArray(*pStatus, pField);
    if (taken <= 0) pArray.SetCount(0);
}

// A file's boolean array holds bytes, of which any but 0 means true: they
// are read as bytes, never as bools.
const uint8_t* NextBoolBytes(FbxFieldContainer& c, int* pCount) {
    return reinterpret_cast<const uint8_t*>(c.NextBoolArray(pCount));
}

template <class T>
void FillFromBytes(FbxLayerElementArrayTemplate<T>& pArray, const uint8_t* pBytes, int pCount) {
    pArray.SetCount(pCount);
    T* target = pArray.GetArray();
    for (int i = 0; i < pCount; ++i) target[i] = static_cast<T>(pBytes[i] != 0);
}

void ReadData(FbxFieldContainer& c, FbxLayerElement& pElement, const Kind& pKind, int pVersion, FbxStatus& pStatus) {
    switch (pKind.mData) {
        case Data::eNone: return;
        case Data::eVector: {
            auto& array = pElement.GetType() == FbxLayerElement::eNormal     ? As<FbxLayerElementNormal>(pElement).GetDirectArray()
                          : pElement.GetType() == FbxLayerElement::eBinormal ? As<FbxLayerElementBinormal>(pElement).GetDirectArray()
                                                                             : As<FbxLayerElementTangent>(pElement).GetDirectArray();
            ReadVectors(c, array, pKind.mDataField, pVersion, pStatus);
            return;
        }
        default: break;
    }
    if (!c.FindField(pKind.mDataField)) return;
    int count = 0;
    switch (pKind.mData) {
        case Data::eColor: {
            const double* values = c.NextDoubleArray(&count);
            auto& array = As<FbxLayerElementVertexColor>(pElement).GetDirectArray();
            const int colors = values ? count / 4 : 0;
            // Appended after whatever the element holds.
            const int first = array.GetCount();
            array.SetCount(first + colors);
            FbxColor* target = array.GetArray() + first;
            for (int j = 0; j < colors; ++j, values += 4) target[j] = FbxColor(values[0], values[1], values[2], values[3]);
            break;
        }
        case Data::eUV: {
            // Pairs of doubles are the kit's UVs as they lie; an odd count
            // loses its last element.
            auto& array = As<FbxLayerElementUV>(pElement).GetDirectArray();
            static_assert(sizeof(FbxVector2) == 2 * sizeof(double), "UVs are two packed doubles");
            const int taken = c.NextArrayInto<double>([&](int pCount) {
                array.SetCountUninitialized((pCount + 1) / 2);
                return reinterpret_cast<double*>(array.GetArray());
            });
            if (taken < 0) NoteUndecodedArray(pStatus, pKind.mDataField);
            array.SetCountUninitialized(taken > 0 ? taken / 2 : 0);
            break;
        }
        case Data::eSmoothing: {
            auto& array = As<FbxLayerElementSmoothing>(pElement).GetDirectArray();
            if (pVersion >= 102) {
                NextDirect(c, array, pKind.mDataField, &pStatus);
            } else {
                const uint8_t* values = NextBoolBytes(c, &count);
                FillFromBytes(array, values, values ? count : 0);
            }
            break;
        }
        case Data::eBool: {
            const uint8_t* values = NextBoolBytes(c, &count);
            auto& array = pElement.GetType() == FbxLayerElement::eHole ? As<FbxLayerElementHole>(pElement).GetDirectArray()
                                                                      : As<FbxLayerElementVisibility>(pElement).GetDirectArray();
            FillFromBytes(array, values, values ? count : 0);
            break;
        }
        case Data::eDouble:
            NextDirect(c, As<FbxLayerElementCrease>(pElement).GetDirectArray(), pKind.mDataField, &pStatus);
            break;
        default: break;
    }
    c.CloseField();
}

void ReadIndices(FbxFieldContainer& c, FbxLayerElement& pElement, const char* pField, FbxStatus* pStatus = nullptr) {
    FbxLayerElementArrayTemplate<int>* indices = IndexArrayOf(pElement);
    if (!indices || !c.FindField(pField)) return;
    NextDirect(c, *indices, pField, pStatus);
    c.CloseField();
}

// "Version", "Name" and the two modes, which every element block has.
int ReadCommonFields(FbxFieldContainer& c, FbxLayerElement& pElement, bool pNameAlways, bool pReferenceApplied,
                     std::string& pReference) {
    const int version = c.ReadIntField("Version", 0);
    if (pNameAlways || version > 100) pElement.SetName(FbxObject::StripPrefix(c.ReadStringField("Name", "")).Buffer());
    const int mapping = FbxReaderV7Engine::MappingModeFromName(c.ReadStringField("MappingInformationType", ""));
    pReference = c.ReadStringField("ReferenceInformationType", "");
    pElement.SetMappingMode(static_cast<FbxLayerElement::EMappingMode>(mapping));
    if (pReferenceApplied)
        pElement.SetReferenceMode(
            static_cast<FbxLayerElement::EReferenceMode>(FbxReaderV7Engine::ReferenceModeFromName(pReference.c_str())));
    return version;
}

// Every block of one kind, in file order, into pList. An element whose block
// cannot be entered stays in the list, empty, so later numbers keep their
// meaning.
void ReadElements(FbxFieldContainer& c, FbxLayerContainer& pGeometry, const Kind& pKind, const char* pBlockName,
                  ElementList& pList, FbxStatus& pStatus) {
    while (c.FindField(pBlockName)) {
        FbxLayerElement* element = CreateElement(pKind.mType, pGeometry);
        c.NextInt();
        if (element && c.EnterBlock()) {
            std::string reference;
            const int version = ReadCommonFields(c, *element, pKind.mNameAlways, pKind.mReferenceApplied, reference);
            ReadData(c, *element, pKind, version, pStatus);
            const int referenceCode = FbxReaderV7Engine::ReferenceModeFromName(reference.c_str());
            if (ReadsIndex(pKind, referenceCode)) ReadIndices(c, *element, pKind.mIndexField, &pStatus);
            c.ExitBlock();
        }
        c.CloseField();
        pList.push_back(element);
    }
}

bool IsUserDataColumnType(EFbxType pType) {
    return pType == eFbxBool || pType == eFbxInt || pType == eFbxFloat || pType == eFbxDouble;
}

// One column's values into its array; answers how many were read.
int ReadUserDataColumn(FbxFieldContainer& c, FbxLayerElementArray& pColumn, EFbxType pType) {
    if (!c.FindField("UserData")) return 0;
    int count = 0;
    const void* values = nullptr;
    switch (pType) {
        case eFbxBool: values = NextBoolBytes(c, &count); break;
        case eFbxInt: values = c.NextIntArray(&count); break;
        case eFbxFloat: values = c.NextFloatArray(&count); break;
        case eFbxDouble: values = c.NextDoubleArray(&count); break;
        default: break;
    }
    if (!values) count = 0;
    pColumn.SetCount(count);
    if (count > 0 && pType == eFbxBool) {
        auto* target = static_cast<uint8_t*>(pColumn.GetData());
        for (int i = 0; i < count; ++i) target[i] = static_cast<const uint8_t*>(values)[i] != 0;
    } else if (count > 0) {
        std::memcpy(pColumn.GetData(), values, static_cast<size_t>(count) * FbxLayerElementArray::ItemSize(pType));
    }
    c.CloseField();
    return count;
}

// User-data blocks: named columns of one numeric type each. A block with a
// column of another type is skipped and takes no number. Each column keeps
// the length the file gives it.
void ReadUserData(FbxFieldContainer& c, FbxLayerContainer& pGeometry, FbxManager& pManager, ElementList& pList) {
    while (c.FindField("LayerElementUserData")) {
        c.NextInt();
        if (!c.EnterBlock()) {
            c.CloseField();
            pList.push_back(nullptr);
            continue;
        }
        const int id = c.ReadIntField("UserDataId", 0);
        FbxArray<FbxDataType> types;
        std::vector<FbxString> names;
        bool usable = true;
        // A column block that cannot be entered is no column, in this pass
        // and the next alike.
        std::vector<bool> isColumn;
        while (c.FindField("UserDataArray")) {
            const bool entered = c.EnterBlock();
            isColumn.push_back(entered);
            if (entered) {
                names.emplace_back(c.ReadStringField("UserDataName", ""));
                const FbxDataType type = pManager.LookupDataType(c.ReadStringField("UserDataType", ""));
                usable = usable && IsUserDataColumnType(type.ToEnum());
                types.Add(type);
                c.ExitBlock();
            }
            c.CloseField();
        }
        FbxLayerElementUserData* element = nullptr;
        if (usable) {
            FbxArray<const char*> namePointers;
            for (const FbxString& name : names) namePointers.Add(name.Buffer());
            element = FbxLayerElementUserData::Create(&pGeometry, "", id, types, namePointers);
        }
        if (!element) {
            c.ExitBlock();
            c.CloseField();
            continue;
        }
        std::string reference;
        ReadCommonFields(c, *element, false, true, reference);
        c.RewindBlock();
        for (int occurrence = 0, column = 0; c.FindField("UserDataArray"); ++occurrence) {
            if (static_cast<size_t>(occurrence) < isColumn.size() && isColumn[static_cast<size_t>(occurrence)] &&
                c.EnterBlock()) {
                if (FbxLayerElementArray* values = element->GetDirectArrayVoid(column))
                    ReadUserDataColumn(c, *values, element->GetDataType(column).ToEnum());
                ++column;
                c.ExitBlock();
            }
            c.CloseField();
        }
        if (FbxReaderV7Engine::ReferenceModeFromName(reference.c_str()) == FbxLayerElement::eIndexToDirect)
            ReadIndices(c, *element, "UserDataIndex");
        c.ExitBlock();
        c.CloseField();
        pList.push_back(element);
    }
}

struct LayerEntry {
    std::string mType;
    int mTypedIndex;
};

FbxLayerElement* ElementAt(const ElementList& pList, int pIndex) {
    return pIndex >= 0 && pIndex < static_cast<int>(pList.size()) ? pList[static_cast<size_t>(pIndex)] : nullptr;
}

}  // namespace

int FbxReaderV7Engine::MappingModeFromName(const char* pName) { return FbxLayerFileNames::MappingModeFromName(pName); }

int FbxReaderV7Engine::ReferenceModeFromName(const char* pName) {
    return FbxLayerFileNames::ReferenceModeFromName(pName);
}

bool FbxReaderV7Engine::ParseLayers(FbxLayerContainer& pGeometry) {
    FbxFieldContainer& c = Active();
    ElementList lists[FbxLayerElement::eTypeCount];
    for (const Kind& kind : kKinds)
        ReadElements(c, pGeometry, kind, FbxLayerFileNames::BlockName(kind.mType), lists[kind.mType], mStatus);
    ReadUserData(c, pGeometry, mManager, lists[FbxLayerElement::eUserData]);
    ElementList uvs[FbxLayerElement::sTypeTextureCount];
    for (int channel = 0; channel < FbxLayerElement::sTypeTextureCount; ++channel)
        ReadElements(c, pGeometry, kUVKind, FbxLayerFileNames::kUVNames[channel], uvs[channel], mStatus);

    // The "Layer" blocks, in whatever order and numbering the file has: each
    // distinct layer number that installs anything becomes the next layer,
    // in ascending order, so no element lands on a layer that is not its own
    // and no layer is made for nothing.
    std::map<int, std::vector<LayerEntry>> layers;
    while (c.FindField("Layer")) {
        const int number = c.NextInt();
        if (c.EnterBlock()) {
            while (c.FindField("LayerElement")) {
                if (c.EnterBlock()) {
                    LayerEntry entry{c.ReadStringField("Type", ""), c.ReadIntField("TypedIndex", 0)};
                    layers[number].push_back(std::move(entry));
                    c.ExitBlock();
                }
                c.CloseField();
            }
            c.ExitBlock();
        }
        c.CloseField();
    }

    int rank = 0;
    for (const auto& [number, entries] : layers) {
        while (pGeometry.GetLayerCount() <= rank) pGeometry.CreateLayer();
        FbxLayer* layer = pGeometry.GetLayer(rank++);
        for (const LayerEntry& entry : entries) {
            if (entry.mTypedIndex < 0) continue;
            const char* type = entry.mType.c_str();
            bool matched = false;
            for (int code = FbxLayerElement::eNormal; code <= FbxLayerElement::eVisibility && !matched; ++code) {
                if (code == FbxLayerElement::eUV || std::strcmp(type, FbxLayerFileNames::BlockName(code)) != 0) continue;
                matched = true;
                if (FbxLayerElement* element = ElementAt(lists[code], entry.mTypedIndex)) {
                    Install(*layer, element);
                } else if (code == FbxLayerElement::eMaterial && lists[code].empty() && entry.mTypedIndex == 0) {
                    // Materials named by a layer without a block: one for all.
                    FbxLayerElementMaterial* material = FbxLayerElementMaterial::Create(&pGeometry, "");
                    material->SetMappingMode(FbxLayerElement::eAllSame);
                    material->SetReferenceMode(FbxLayerElement::eDirect);
                    layer->SetMaterials(material);
                }
            }
            for (int channel = 0; channel < FbxLayerElement::sTypeTextureCount && !matched; ++channel) {
                const int code = FbxLayerElement::sTypeTextureStartIndex + channel;
                if (std::strcmp(type, FbxLayerFileNames::kTextureNames[channel]) == 0) {
                    matched = true;
                    if (entry.mTypedIndex != 0) continue;
                    FbxLayerElementTexture* texture = FbxLayerElementTexture::Create(&pGeometry, "");
                    texture->SetMappingMode(FbxLayerElement::eAllSame);
                    texture->SetReferenceMode(FbxLayerElement::eDirect);
                    layer->SetTexturesOfChannel(code, texture);
                } else if (std::strcmp(type, FbxLayerFileNames::kUVNames[channel]) == 0) {
                    matched = true;
                    if (FbxLayerElement* element = ElementAt(uvs[channel], entry.mTypedIndex))
                        layer->SetUVs(&As<FbxLayerElementUV>(*element), code);
                }
            }
        }
    }
    return true;
}
