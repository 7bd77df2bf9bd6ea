#include "fbxformat/common/FbxLayerElementFields.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "fbxformat/common/FbxDeformerFields.h"
#include "fbxformat/common/FbxLayerElementKinds.h"
#include "fbxformat/common/FbxLayerFileNames.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "kit/core/FbxManager.h"
#include "kit/core/FbxObject.h"
#include "kit/core/FbxStatus.h"
#include "kit/geometry/FbxLayerContainer.h"

namespace FbxLayerElementFields {

void SpreadPackedTriples(FbxVector4* pTarget, int pCount, double pW) {
    // From the last vector down: each one's x, y, z lie at or before its own
    // place, and after every vector already spread.
    const auto* packed = reinterpret_cast<const double*>(pTarget);
    for (int j = pCount - 1; j >= 0; --j) {
        double v[3];
        std::memcpy(v, packed + size_t(j) * 3, sizeof v);
        pTarget[j] = FbxVector4(v[0], v[1], v[2], pW);
    }
}

// The x, y, z of every vector are taken in one pass into the array's own
// room (a vector takes more room than its three doubles) and spread in place.
void NextVectors(FbxFieldContainer& c, FbxLayerElementArrayTemplate<FbxVector4>& pArray) {
    static_assert(sizeof(FbxVector4) == 4 * sizeof(double), "vectors are four packed doubles");
    const int count = c.GetValueCount() / 3;
    pArray.SetCountUninitialized(count);
    FbxVector4* target = pArray.GetArray();
    auto* packed = reinterpret_cast<double*>(target);
    c.NextDoubles(packed, count * 3);
    SpreadPackedTriples(target, count, 0.0);
}

void NextColors(FbxFieldContainer& c, FbxLayerElementArrayTemplate<FbxColor>& pArray) {
    static_assert(sizeof(FbxColor) == 4 * sizeof(double), "colours are four packed doubles");
    const int count = c.GetValueCount() / 4;
    pArray.SetCountUninitialized(count);
    c.NextDoubles(reinterpret_cast<double*>(pArray.GetArray()), count * 4);
}

void NextUVs(FbxFieldContainer& c, FbxLayerElementArrayTemplate<FbxVector2>& pArray) {
    static_assert(sizeof(FbxVector2) == 2 * sizeof(double), "UVs are two packed doubles");
    const int count = c.GetValueCount() / 2;
    pArray.SetCountUninitialized(count);
    c.NextDoubles(reinterpret_cast<double*>(pArray.GetArray()), count * 2);
}

namespace {

using namespace FbxLayerElementKinds;
using ElementList = std::vector<FbxLayerElement*>;

constexpr int kChannels = FbxLayerElement::sTypeTextureCount;

// Whether the current field holds its values as one array (else as plain
// values, one each).
bool HoldsArray(FbxFieldContainer& c) { return fbxdeformerfields::IsArrayValue(c.PeekValueType()); }

void NoteUndecodedArray(FbxStatus& pStatus, const char* pField) {
    pStatus.SetCode(FbxStatus::eInvalidParameter, "Array %s could not be decoded (invalid data)", pField);
}

// The packed x, y, z of a stored array go straight into the array's vectors
// (a vector takes more room than its three stored doubles), spread as
// decoded; answers the number of vectors.
int NextVectorArray(FbxFieldContainer& c, FbxLayerElementArrayTemplate<FbxVector4>& pArray, const char* pField,
                    FbxStatus& pStatus) {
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
    const int taken = c.NextTriplesInto(0.0, room);
    if (taken < 0) NoteUndecodedArray(pStatus, pField);
    const int vectors = taken > 0 ? taken / 3 : 0;
    if (!inPlace || taken <= 0) pArray.SetCountUninitialized(vectors);
    if (!inPlace) {
        FbxVector4* target = pArray.GetArray();
        const double* values = buffer.data();
        for (int j = 0; j < vectors; ++j, values += 3) target[j] = FbxVector4(values[0], values[1], values[2], 0.0);
    }
    return vectors;
}

// The w of the first pVectors vectors from the "...W" field, which should
// hold one per vector.
void ReadVectorW(FbxFieldContainer& c, FbxVector4* pTarget, int pVectors, const std::string& pField,
                 FbxStatus& pStatus) {
    FbxFieldReadScope field(c, pField.c_str());
    if (!field) return;
    int count = 0;
    const double* w = c.NextDoubleArray(&count);
    if (!w) count = 0;
    if (count != pVectors) pStatus.SetCode(FbxStatus::eInvalidParameter, "Data array size mismatch (%s)", pField.c_str());
    for (int j = 0; j < std::min(pVectors, count); ++j) pTarget[j][3] = w[j];
}

// Three doubles per vector into four-double vectors with w = 0; with pWithW
// a "...W" field gives the w of each.
void ReadVectors(FbxFieldContainer& c, FbxLayerElementArrayTemplate<FbxVector4>& pArray, const char* pField,
                 bool pWithW, FbxStatus& pStatus) {
    const std::string wField = std::string(pField) + "W";
    const bool hasW = pWithW && c.FindField(wField.c_str());
    int vectors = 0;
    {
        FbxFieldReadScope field(c, pField);
        if (!field) return;
        if (HoldsArray(c)) {
            vectors = NextVectorArray(c, pArray, pField, pStatus);
        } else {
            NextVectors(c, pArray);
            vectors = pArray.GetCount();
        }
    }
    if (hasW) ReadVectorW(c, pArray.GetArray(), vectors, wField, pStatus);
}

// One value per entry straight into the array: a stored array decoded into
// it, plain values read in one run.
template <class T>
void NextEach(FbxFieldContainer& c, FbxLayerElementArrayTemplate<T>& pArray, const char* pField, FbxStatus* pStatus) {
    if (HoldsArray(c)) {
        const int taken = c.NextArrayInto<T>([&](int pCount) {
            pArray.SetCountUninitialized(pCount);
            return pArray.GetArray();
        });
        if (taken < 0 && pStatus) NoteUndecodedArray(*pStatus, pField);
        if (taken <= 0) pArray.SetCount(0);
        return;
    }
    const int count = c.GetValueCount();
    pArray.SetCountUninitialized(count);
    if constexpr (std::is_same_v<T, int>)
        c.NextInts(pArray.GetArray(), count);
    else
        c.NextDoubles(pArray.GetArray(), count);
}

// Booleans as 0 or 1 per entry. A stored boolean array holds bytes, of
// which any but 0 means true: they are read as bytes, never as bools.
template <class T>
void NextFlags(FbxFieldContainer& c, FbxLayerElementArrayTemplate<T>& pArray) {
    if (HoldsArray(c)) {
        int count = 0;
        const auto* bytes = reinterpret_cast<const uint8_t*>(c.NextBoolArray(&count));
        if (!bytes) count = 0;
        pArray.SetCount(count);
        T* target = pArray.GetArray();
        for (int i = 0; i < count; ++i) target[i] = static_cast<T>(bytes[i] != 0);
        return;
    }
    const int count = c.GetValueCount();
    pArray.SetCount(count);
    T* target = pArray.GetArray();
    for (int i = 0; i < count; ++i) target[i] = static_cast<T>(c.NextBool());
}

// Four doubles per colour; a stored array's colours are appended after
// whatever the element holds.
void ReadColors(FbxFieldContainer& c, FbxLayerElementArrayTemplate<FbxColor>& pArray) {
    if (!HoldsArray(c)) return NextColors(c, pArray);
    int count = 0;
    const double* values = c.NextDoubleArray(&count);
    const int colors = values ? count / 4 : 0;
    const int first = pArray.GetCount();
    pArray.SetCount(first + colors);
    FbxColor* target = pArray.GetArray() + first;
    for (int j = 0; j < colors; ++j, values += 4) target[j] = FbxColor(values[0], values[1], values[2], values[3]);
}

// Pairs of doubles are the kit's UVs as they lie; an odd count loses its
// last value.
void ReadUVs(FbxFieldContainer& c, FbxLayerElementArrayTemplate<FbxVector2>& pArray, const char* pField,
             FbxStatus& pStatus) {
    if (!HoldsArray(c)) return NextUVs(c, pArray);
    auto room = [&](int pCount) {
        pArray.SetCountUninitialized((pCount + 1) / 2);
        return reinterpret_cast<double*>(pArray.GetArray());
    };
    const int taken = c.NextArrayInto<double>(room);
    if (taken < 0) NoteUndecodedArray(pStatus, pField);
    pArray.SetCountUninitialized(taken > 0 ? taken / 2 : 0);
}

FbxLayerElementArrayTemplate<FbxVector4>& VectorsOf(FbxLayerElement& pElement) {
    switch (pElement.GetType()) {
        case FbxLayerElement::eNormal: return As<FbxLayerElementNormal>(pElement).GetDirectArray();
        case FbxLayerElement::eBinormal: return As<FbxLayerElementBinormal>(pElement).GetDirectArray();
        default: return As<FbxLayerElementTangent>(pElement).GetDirectArray();
    }
}

void ReadData(FbxFieldContainer& c, FbxLayerElement& pElement, const Kind& pKind, int pVersion, bool pVectorW,
              FbxStatus& pStatus) {
    if (pKind.mData == Data::eNone) return;
    // The w values from version 102.
    if (pKind.mData == Data::eVector)
        return ReadVectors(c, VectorsOf(pElement), pKind.mDataField, pVectorW && pVersion >= 102, pStatus);
    FbxFieldReadScope field(c, pKind.mDataField);
    if (!field) return;
    switch (pKind.mData) {
        case Data::eColor: ReadColors(c, As<FbxLayerElementVertexColor>(pElement).GetDirectArray()); break;
        case Data::eUV: ReadUVs(c, As<FbxLayerElementUV>(pElement).GetDirectArray(), pKind.mDataField, pStatus); break;
        case Data::eSmoothing:
            // Smoothing groups from version 102; hard or smooth before.
            if (pVersion > 101)
                NextEach(c, As<FbxLayerElementSmoothing>(pElement).GetDirectArray(), pKind.mDataField, &pStatus);
            else
                NextFlags(c, As<FbxLayerElementSmoothing>(pElement).GetDirectArray());
            break;
        case Data::eBool:
            if (pElement.GetType() == FbxLayerElement::eHole)
                NextFlags(c, As<FbxLayerElementHole>(pElement).GetDirectArray());
            else
                NextFlags(c, As<FbxLayerElementVisibility>(pElement).GetDirectArray());
            break;
        case Data::eDouble:
            NextEach(c, As<FbxLayerElementCrease>(pElement).GetDirectArray(), pKind.mDataField, &pStatus);
            break;
        default: break;
    }
}

// The index field (one index per value) into the element's index array;
// answers whether the field was there with at least one value.
bool ReadIndices(FbxFieldContainer& c, FbxLayerElementArrayTemplate<int>* pIndices, const char* pField,
                 FbxStatus* pStatus) {
    if (!pIndices) return false;
    FbxFieldReadScope field(c, pField);
    if (!field) return false;
    NextEach(c, *pIndices, pField, pStatus);
    return pIndices->GetCount() > 0;
}

// "Version", "Name" and the two modes, which every element block has; the
// reference text goes to pReference whether or not the kind applies it.
int ReadCommonFields(FbxFieldContainer& c, const Dialect& pDialect, FbxLayerElement& pElement, bool pNameAlways,
                     bool pReferenceApplied, int& pReference) {
    const int version = c.ReadIntField("Version", 0);
    if (pNameAlways || version > 100) pElement.SetName(FbxObject::StripPrefix(c.ReadStringField("Name", "")).Buffer());
    pElement.SetMappingMode(static_cast<FbxLayerElement::EMappingMode>(
        pDialect.mMappingModeFromName(c.ReadStringField("MappingInformationType", ""))));
    pReference = FbxLayerFileNames::ReferenceModeFromName(c.ReadStringField("ReferenceInformationType", ""));
    if (pReferenceApplied) pElement.SetReferenceMode(static_cast<FbxLayerElement::EReferenceMode>(pReference));
    return version;
}

bool IndicesWithin(const FbxLayerElementArrayTemplate<int>& pIndices, int pCount) {
    const int* indices = pIndices.GetArray();
    for (int i = 0; i < pIndices.GetCount(); ++i)
        if (indices[i] < 0 || indices[i] >= pCount) return false;
    return true;
}

// The number of values an element's indices may reach, or -1 for kinds
// whose indices point elsewhere (materials, textures, polygon groups).
int DirectCount(FbxLayerElement& pElement) {
    switch (pElement.GetType()) {
        case FbxLayerElement::eNormal: return As<FbxLayerElementNormal>(pElement).GetDirectArray().GetCount();
        case FbxLayerElement::eBinormal: return As<FbxLayerElementBinormal>(pElement).GetDirectArray().GetCount();
        case FbxLayerElement::eTangent: return As<FbxLayerElementTangent>(pElement).GetDirectArray().GetCount();
        case FbxLayerElement::eVertexColor: return As<FbxLayerElementVertexColor>(pElement).GetDirectArray().GetCount();
        case FbxLayerElement::eUV: return As<FbxLayerElementUV>(pElement).GetDirectArray().GetCount();
        case FbxLayerElement::eUserData: {
            auto& userData = As<FbxLayerElementUserData>(pElement);
            int count = userData.GetDirectArrayCount() > 0 ? INT32_MAX : 0;
            for (int j = 0; j < userData.GetDirectArrayCount(); ++j)
                count = std::min(count, userData.GetDirectArrayVoid(j)->GetCount());
            return count;
        }
        default: return -1;
    }
}

bool IsUserDataColumnType(EFbxType pType) {
    return pType == eFbxBool || pType == eFbxInt || pType == eFbxFloat || pType == eFbxDouble;
}

// A stored array of one column's type into the column, booleans as 0 or 1.
void NextUserDataArray(FbxFieldContainer& c, FbxLayerElementArray& pColumn, EFbxType pType) {
    int count = 0;
    const void* values = nullptr;
    switch (pType) {
        case eFbxBool: values = c.NextBoolArray(&count); break;
        case eFbxInt: values = c.NextIntArray(&count); break;
        case eFbxFloat: values = c.NextFloatArray(&count); break;
        default: values = c.NextDoubleArray(&count); break;
    }
    if (!values) count = 0;
    pColumn.SetCount(count);
    if (count > 0 && pType == eFbxBool) {
        auto* target = static_cast<uint8_t*>(pColumn.GetData());
        for (int i = 0; i < count; ++i) target[i] = static_cast<const uint8_t*>(values)[i] != 0;
    } else if (count > 0) {
        std::memcpy(pColumn.GetData(), values, static_cast<size_t>(count) * FbxLayerElementArray::ItemSize(pType));
    }
}

// Plain values of one column's type, one by one.
void NextUserDataValues(FbxFieldContainer& c, FbxLayerElementArray& pColumn, EFbxType pType) {
    const int count = c.GetValueCount();
    pColumn.SetCount(count);
    void* data = pColumn.GetData();
    for (int i = 0; i < count; ++i) {
        switch (pType) {
            case eFbxBool: static_cast<bool*>(data)[i] = c.NextBool(); break;
            case eFbxInt: static_cast<int*>(data)[i] = c.NextInt(); break;
            case eFbxFloat: static_cast<float*>(data)[i] = c.NextFloat(); break;
            default: static_cast<double*>(data)[i] = c.NextDouble(); break;
        }
    }
}

// One column's values, as many as its "UserData" holds.
void ReadUserDataColumn(FbxFieldContainer& c, FbxLayerElementArray& pColumn, EFbxType pType) {
    FbxFieldReadScope field(c, "UserData");
    if (!field) return;
    if (HoldsArray(c))
        NextUserDataArray(c, pColumn, pType);
    else
        NextUserDataValues(c, pColumn, pType);
}

FbxLayerElement* ElementAt(const ElementList& pList, int pIndex) {
    return pIndex >= 0 && pIndex < static_cast<int>(pList.size()) ? pList[static_cast<size_t>(pIndex)] : nullptr;
}

// Named by a layer with no block of its kind: one for the whole geometry.
template <class E>
E* CreateAllSame(FbxLayerContainer& pGeometry) {
    E* element = E::Create(&pGeometry, "");
    if (element) {
        element->SetMappingMode(FbxLayerElement::eAllSame);
        element->SetReferenceMode(FbxLayerElement::eDirect);
    }
    return element;
}

// One "LayerElement" entry of a "Layer" block.
struct LayerEntry {
    int mLayer;
    std::string mType;
    int mTypedIndex;
};

// Every "Layer" block's entries, in file order.
std::vector<LayerEntry> ReadLayerEntries(FbxFieldContainer& c) {
    std::vector<LayerEntry> entries;
    for (;;) {
        FbxFieldReadScope layerField(c, "Layer");
        if (!layerField) break;
        const int number = c.NextInt();
        FbxBlockReadScope layerBlock(c);
        if (!layerBlock) continue;
        for (;;) {
            FbxFieldReadScope entryField(c, "LayerElement");
            if (!entryField) break;
            FbxBlockReadScope entryBlock(c);
            if (entryBlock) {
                std::string type = c.ReadStringField("Type", "");
                entries.push_back({number, std::move(type), c.ReadIntField("TypedIndex", 0)});
            }
        }
    }
    return entries;
}

// Each distinct layer number, ascending, becomes the next layer index, so
// that no element lands on a layer that is not its own and no gap makes
// layers for nothing.
void RankLayerNumbers(std::vector<LayerEntry>& pEntries) {
    std::stable_sort(pEntries.begin(), pEntries.end(),
                     [](const LayerEntry& a, const LayerEntry& b) { return a.mLayer < b.mLayer; });
    int rank = -1;
    int previous = 0;
    for (LayerEntry& entry : pEntries) {
        if (rank < 0 || entry.mLayer != previous) ++rank;
        previous = entry.mLayer;
        entry.mLayer = rank;
    }
}

// One geometry block's reading.
class Reader {
public:
    Reader(FbxFieldContainer& c, FbxStatus& pStatus, FbxManager& pManager, const Dialect& pDialect)
        : c(c), mStatus(pStatus), mManager(pManager), mDialect(pDialect) {}
    void ReadLayers(FbxLayerContainer& pGeometry);

private:
    struct Lists {
        ElementList mKinds[FbxLayerElement::eTypeCount];
        ElementList mTextures[kChannels];
        ElementList mUVs[kChannels];
    };
    void ReadElementBlocks(FbxLayerContainer& pGeometry, Lists& pLists);
    bool KeepIndexedElement(FbxLayerContainer& pGeometry, FbxLayerElement& pElement);
    void ReadElements(FbxLayerContainer& pGeometry, const Kind& pKind, const char* pField, ElementList& pList);
    void ReadElementsOfKind(FbxLayerContainer& pGeometry, int pType, ElementList& pList);
    void ReadUserDataElements(FbxLayerContainer& pGeometry, ElementList& pList);
    FbxLayerElementUserData* ReadUserDataElement(FbxLayerContainer& pGeometry);
    void ReadTextureElements(FbxLayerContainer& pGeometry, ElementList& pList, int pChannel);
    void ReadUVElements(FbxLayerContainer& pGeometry, ElementList& pList, int pChannel);
    void InstallLayerEntry(FbxLayerContainer& pGeometry, FbxLayer& pLayer, const LayerEntry& pEntry,
                           const Lists& pLists);

    FbxFieldContainer& c;
    FbxStatus& mStatus;
    FbxManager& mManager;
    const Dialect& mDialect;
};

}  // namespace

// The element that indexes outside its own values is kept from the layers.
bool Reader::KeepIndexedElement(FbxLayerContainer& pGeometry, FbxLayerElement& pElement) {
    if (!mDialect.mDropsStrayIndices || pElement.GetReferenceMode() == FbxLayerElement::eDirect) return true;
    const int count = DirectCount(pElement);
    FbxLayerElementArrayTemplate<int>* indices = IndexArrayOf(pElement);
    if (count < 0 || !indices || IndicesWithin(*indices, count)) return true;
    mStatus.SetCode(FbxStatus::eFailure, "Layer element index out of range in geometry \"%s\"", pGeometry.GetName());
    return false;
}

// Every block of one kind, in file order, into pList. An element whose block
// cannot be entered stays in the list, empty, so later numbers keep their
// meaning.
void Reader::ReadElements(FbxLayerContainer& pGeometry, const Kind& pKind, const char* pField, ElementList& pList) {
    for (;;) {
        FbxFieldReadScope field(c, pField);
        if (!field) break;
        FbxLayerElement* element = CreateElement(pKind.mType, pGeometry);
        c.NextInt();
        if (element) {
            FbxBlockReadScope block(c);
            if (block) {
                int reference = 0;
                const int version =
                    ReadCommonFields(c, mDialect, *element, pKind.mNameAlways, pKind.mReferenceApplied, reference);
                ReadData(c, *element, pKind, version, mDialect.mVectorW, mStatus);
                const bool indexed = pKind.mType != FbxLayerElement::eNormal || mDialect.mNormalIndices;
                if (indexed && ReadsIndex(pKind, reference))
                    ReadIndices(c, IndexArrayOf(*element), pKind.mIndexField, &mStatus);
            }
        }
        if (element && !KeepIndexedElement(pGeometry, *element)) element = nullptr;
        pList.push_back(element);
    }
}

// The kinds read by the shared pattern, by their element type code.
void Reader::ReadElementsOfKind(FbxLayerContainer& pGeometry, int pType, ElementList& pList) {
    if (!mDialect.mReadsKind(pType)) return;
    for (const Kind& kind : kKinds)
        if (kind.mType == pType) ReadElements(pGeometry, kind, FbxLayerFileNames::BlockName(pType), pList);
}

void Reader::ReadUVElements(FbxLayerContainer& pGeometry, ElementList& pList, int pChannel) {
    if (FbxLayerElement::IsTextureChannel(pChannel) && mDialect.mReadsKind(pChannel))
        ReadElements(pGeometry, kUVKind, FbxLayerFileNames::kUVNames[pChannel - FbxLayerElement::sTypeTextureStartIndex],
                     pList);
}

// Texture elements join the channel's list only with texture indices: an
// element without any stands for nothing a layer could name.
void Reader::ReadTextureElements(FbxLayerContainer& pGeometry, ElementList& pList, int pChannel) {
    if (!mDialect.mTextureBlocks || !FbxLayerElement::IsTextureChannel(pChannel) || !mDialect.mReadsKind(pChannel))
        return;
    const char* name = FbxLayerFileNames::kTextureNames[pChannel - FbxLayerElement::sTypeTextureStartIndex];
    for (;;) {
        FbxFieldReadScope field(c, name);
        if (!field) break;
        FbxLayerElementTexture* element = FbxLayerElementTexture::Create(&pGeometry, "");
        c.NextInt();
        if (!element) continue;
        FbxBlockReadScope block(c);
        if (!block) continue;
        int reference = 0;
        ReadCommonFields(c, mDialect, *element, false, true, reference);
        element->SetBlendMode(mDialect.mBlendModeFromName(c.ReadStringField("BlendMode", "")));
        element->SetAlpha(c.ReadDoubleField("TextureAlpha", 0.0));
        if (reference != FbxLayerElement::eDirect && ReadIndices(c, &element->GetIndexArray(), "TextureId", &mStatus))
            pList.push_back(element);
    }
}

// User-data blocks: named columns of one numeric type each; a block with a
// column of another type is skipped and takes no number. Each column keeps
// the length its own values give it.
void Reader::ReadUserDataElements(FbxLayerContainer& pGeometry, ElementList& pList) {
    if (!mDialect.mReadsKind(FbxLayerElement::eUserData)) return;
    for (;;) {
        FbxFieldReadScope field(c, "LayerElementUserData");
        if (!field) break;
        c.NextInt();
        FbxBlockReadScope block(c);
        if (!block) {
            pList.push_back(nullptr);
            continue;
        }
        if (FbxLayerElementUserData* element = ReadUserDataElement(pGeometry))
            pList.push_back(KeepIndexedElement(pGeometry, *element) ? element : nullptr);
    }
}

// The element of the entered user-data block, or null when a column's type
// is none the element can hold.
FbxLayerElementUserData* Reader::ReadUserDataElement(FbxLayerContainer& pGeometry) {
    const int id = c.ReadIntField("UserDataId", 0);
    FbxArray<FbxDataType> types;
    std::vector<FbxString> names;
    bool usable = true;
    // A column block that cannot be entered is no column, in this pass and
    // the next alike.
    std::vector<bool> isColumn;
    for (;;) {
        FbxFieldReadScope field(c, "UserDataArray");
        if (!field) break;
        FbxBlockReadScope block(c);
        isColumn.push_back(bool(block));
        if (!block) continue;
        names.emplace_back(c.ReadStringField("UserDataName", ""));
        const FbxDataType type = mManager.LookupDataType(c.ReadStringField("UserDataType", ""));
        usable = usable && IsUserDataColumnType(type.ToEnum());
        types.Add(type);
    }
    if (!usable) return nullptr;
    FbxArray<const char*> namePointers;
    for (const FbxString& name : names) namePointers.Add(name.Buffer());
    FbxLayerElementUserData* element = FbxLayerElementUserData::Create(&pGeometry, "", id, types, namePointers);
    if (!element) return nullptr;
    int reference = 0;
    ReadCommonFields(c, mDialect, *element, false, true, reference);
    c.RewindBlock();
    for (size_t occurrence = 0, column = 0;; ++occurrence) {
        FbxFieldReadScope field(c, "UserDataArray");
        if (!field) break;
        if (occurrence >= isColumn.size() || !isColumn[occurrence]) continue;
        FbxBlockReadScope block(c);
        if (!block) continue;
        const int j = static_cast<int>(column++);
        if (FbxLayerElementArray* values = element->GetDirectArrayVoid(j))
            ReadUserDataColumn(c, *values, element->GetDataType(j).ToEnum());
    }
    if (reference == FbxLayerElement::eIndexToDirect)
        ReadIndices(c, &element->GetIndexArray(), "UserDataIndex", nullptr);
    return element;
}

// In the order of the element kinds' codes; then per texture channel its
// texture elements and its UV sets.
void Reader::ReadElementBlocks(FbxLayerContainer& pGeometry, Lists& pLists) {
    for (const int type : {FbxLayerElement::eMaterial, FbxLayerElement::eNormal, FbxLayerElement::eBinormal,
                           FbxLayerElement::eTangent, FbxLayerElement::eVertexColor, FbxLayerElement::ePolygonGroup,
                           FbxLayerElement::eSmoothing})
        ReadElementsOfKind(pGeometry, type, pLists.mKinds[type]);
    ReadUserDataElements(pGeometry, pLists.mKinds[FbxLayerElement::eUserData]);
    for (const int type : {FbxLayerElement::eVisibility, FbxLayerElement::eEdgeCrease, FbxLayerElement::eVertexCrease,
                           FbxLayerElement::eHole})
        ReadElementsOfKind(pGeometry, type, pLists.mKinds[type]);
    for (int channel = 0; channel < kChannels; ++channel) {
        ReadTextureElements(pGeometry, pLists.mTextures[channel], FbxLayerElement::sTypeTextureStartIndex + channel);
        ReadUVElements(pGeometry, pLists.mUVs[channel], FbxLayerElement::sTypeTextureStartIndex + channel);
    }
}

void Reader::ReadLayers(FbxLayerContainer& pGeometry) {
    Lists lists;
    ReadElementBlocks(pGeometry, lists);
    std::vector<LayerEntry> entries = ReadLayerEntries(c);
    if (mDialect.mRanksLayerNumbers) RankLayerNumbers(entries);
    for (const LayerEntry& entry : entries) {
        // A number that is neither a layer nor the next one adds a layer
        // and finds none.
        if (!pGeometry.GetLayer(entry.mLayer)) pGeometry.CreateLayer();
        FbxLayer* layer = pGeometry.GetLayer(entry.mLayer);
        if (layer && entry.mTypedIndex >= 0) InstallLayerEntry(pGeometry, *layer, entry, lists);
    }
}

void Reader::InstallLayerEntry(FbxLayerContainer& pGeometry, FbxLayer& pLayer, const LayerEntry& pEntry,
                               const Lists& pLists) {
    const char* type = pEntry.mType.c_str();
    const int typedIndex = pEntry.mTypedIndex;
    for (int code = FbxLayerElement::eNormal; code <= FbxLayerElement::eVisibility; ++code) {
        if (code == FbxLayerElement::eUV || std::strcmp(type, FbxLayerFileNames::BlockName(code)) != 0) continue;
        if (!mDialect.mReadsKind(code)) return;
        if (FbxLayerElement* element = ElementAt(pLists.mKinds[code], typedIndex))
            Install(pLayer, element);
        else if (code == FbxLayerElement::eMaterial && typedIndex == 0)
            pLayer.SetMaterials(CreateAllSame<FbxLayerElementMaterial>(pGeometry));
        return;
    }
    for (int channel = 0; channel < kChannels; ++channel) {
        const int code = FbxLayerElement::sTypeTextureStartIndex + channel;
        if (!mDialect.mReadsKind(code)) continue;
        if (std::strcmp(type, FbxLayerFileNames::kTextureNames[channel]) == 0) {
            if (FbxLayerElement* element = ElementAt(pLists.mTextures[channel], typedIndex))
                pLayer.SetTexturesOfChannel(code, &As<FbxLayerElementTexture>(*element));
            else if (typedIndex == 0)
                pLayer.SetTexturesOfChannel(code, CreateAllSame<FbxLayerElementTexture>(pGeometry));
            return;
        }
        if (std::strcmp(type, FbxLayerFileNames::kUVNames[channel]) == 0) {
            if (FbxLayerElement* element = ElementAt(pLists.mUVs[channel], typedIndex))
                pLayer.SetUVs(&As<FbxLayerElementUV>(*element), code);
            return;
        }
    }
}

void ReadLayers(FbxFieldContainer& c, FbxLayerContainer& pGeometry, FbxStatus& pStatus, FbxManager& pManager,
                const Dialect& pDialect) {
    Reader(c, pStatus, pManager, pDialect).ReadLayers(pGeometry);
}

}  // namespace FbxLayerElementFields
