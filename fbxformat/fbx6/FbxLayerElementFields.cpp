/*
 * Reads the layer elements of one geometry block and hangs them on the geometry's layers. Reader
 * first collects the element blocks into lists, by kind and by texture channel, and then goes
 * through the "Layer" blocks, whose entries name an element by type and by position in its list.
 * What a list holds, null entries included, therefore decides which element an entry gets. The
 * dialect passed in settles which kinds are read and how mode names are understood. Indexed
 * elements whose indices leave their values are reported in the status and kept off the layers,
 * while reading goes on.
 */
#include "fbxformat/fbx6/FbxLayerElementFields.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/fbx7/FbxLayerElementKinds.h"
#include "fbxformat/fbx7/FbxLayerFileNames.h"
#include "kit/core/FbxManager.h"
#include "kit/core/FbxObject.h"
#include "kit/core/FbxStatus.h"
#include "kit/geometry/FbxGeometry.h"

namespace FbxLayerElementFields {

void SpreadPackedTriples(FbxVector4* pTarget, int pCount, double pW) {
    // From the last vector down: each one's x, y, z lie at or before its own
    // place, and after every vector already spread.
    const auto* packed = reinterpret_cast<const double*>(pTarget);
    // Going backwards protects values not yet moved. With two vectors the packed doubles are 0 to
    // 5: vector 1 is taken from 3 to 5 and written to 4 to 7, then vector 0 from 0 to 2. Going
    // forwards, writing vector 0 to 0 to 3 would destroy the x of vector 1.
    for (int j = pCount - 1; j >= 0; --j) {
        // A local copy is needed because a vector's source and target can overlap, as doubles 3 to
        // 5 and 4 to 7 do for vector 1.
        double v[3];
        std::memcpy(v, packed + size_t(j) * 3, sizeof v);
        pTarget[j] = FbxVector4(v[0], v[1], v[2], pW);
    }
}

// The x, y, z of every vector are taken in one pass into the array's own
// room (a vector takes more room than its three doubles) and spread in place.
void NextVectors(FbxFieldContainer& c, FbxLayerElementArrayTemplate<FbxVector4>& pArray) {
    static_assert(sizeof(FbxVector4) == 4 * sizeof(double), "vectors are four packed doubles");
    // Whole vectors only: 7 values give 2 vectors, and the seventh is not taken.
    const int count = c.GetValueCount() / 3;
    // The room may stay uninitialized since the spreading below writes all four components of
    // every vector.
    pArray.SetCountUninitialized(count);
    FbxVector4* target = pArray.GetArray();
    auto* packed = reinterpret_cast<double*>(target);
    c.NextDoubles(packed, count * 3);
    SpreadPackedTriples(target, count, 0.0);
}

void NextColors(FbxFieldContainer& c, FbxLayerElementArrayTemplate<FbxColor>& pArray) {
    const int count = c.GetValueCount() / 4;
    pArray.SetCount(count);
    FbxColor* target = pArray.GetArray();
    // Colours pass through a local buffer of four doubles, so nothing here depends on how FbxColor
    // lays out its components; the vectors and UVs, read straight into their arrays, do need the
    // size checks.
    for (int j = 0; j < count; ++j) {
        double v[4];
        c.NextDoubles(v, 4);
        target[j] = FbxColor(v[0], v[1], v[2], v[3]);
    }
}

void NextUVs(FbxFieldContainer& c, FbxLayerElementArrayTemplate<FbxVector2>& pArray) {
    static_assert(sizeof(FbxVector2) == 2 * sizeof(double), "UVs are two packed doubles");
    const int count = c.GetValueCount() / 2;
    pArray.SetCountUninitialized(count);
    // A UV has no component beyond the two in the file, so the values land in their final places
    // and need no spreading.
    c.NextDoubles(reinterpret_cast<double*>(pArray.GetArray()), count * 2);
}

namespace {

using namespace FbxLayerElementKinds;
using ElementList = std::vector<FbxLayerElement*>;

// The number of texture channels; texture and UV lists are both indexed by channel from 0, and
// adding sTypeTextureStartIndex gives the element type code.
constexpr int kChannels = FbxLayerElement::sTypeTextureCount;

// One value per entry, each through pTake.
template <class T, class Take>
void NextScalars(FbxFieldContainer& c, FbxLayerElementArrayTemplate<T>& pArray, Take&& pTake) {
    const int count = c.GetValueCount();
    pArray.SetCount(count);
    T* target = pArray.GetArray();
    for (int j = 0; j < count; ++j) target[j] = static_cast<T>(pTake());
}

// One integer per entry, taken in one pass.
void NextInts(FbxFieldContainer& c, FbxLayerElementArrayTemplate<int>& pArray) {
    const int count = c.GetValueCount();
    pArray.SetCountUninitialized(count);
    c.NextInts(pArray.GetArray(), count);
}

// The kind says which value type the field holds, and the element's own type then says which class
// to cast to. Without the field the element's values stay as they were created.
void ReadData(FbxFieldContainer& c, FbxLayerElement& pElement, const Kind& pKind, const char* pField, int pVersion) {
    if (pKind.mData == Data::eNone || !c.FindField(pField)) return;
    switch (pKind.mData) {
        case Data::eVector:
            // Normals, binormals and tangents share one reading. Whatever is neither of the first
            // two is cast to a tangent, so another kind marked as vector data would need its own
            // branch here.
            NextVectors(c, pElement.GetType() == FbxLayerElement::eNormal     ? As<FbxLayerElementNormal>(pElement).GetDirectArray()
                           : pElement.GetType() == FbxLayerElement::eBinormal ? As<FbxLayerElementBinormal>(pElement).GetDirectArray()
                                                                              : As<FbxLayerElementTangent>(pElement).GetDirectArray());
            break;
        case Data::eColor: NextColors(c, As<FbxLayerElementVertexColor>(pElement).GetDirectArray()); break;
        case Data::eUV: NextUVs(c, As<FbxLayerElementUV>(pElement).GetDirectArray()); break;
        case Data::eSmoothing:
            // Smoothing groups from version 102; hard or smooth before.
            if (pVersion > 101)
                NextInts(c, As<FbxLayerElementSmoothing>(pElement).GetDirectArray());
            else
                NextScalars(c, As<FbxLayerElementSmoothing>(pElement).GetDirectArray(), [&] { return c.NextBool() ? 1 : 0; });
            break;
        case Data::eBool:
            NextScalars(c,
                        pElement.GetType() == FbxLayerElement::eHole ? As<FbxLayerElementHole>(pElement).GetDirectArray()
                                                                    : As<FbxLayerElementVisibility>(pElement).GetDirectArray(),
                        [&] { return c.NextBool(); });
            break;
        case Data::eDouble:
            {
                // The cast is to the crease class whatever the exact type, which serves edge and
                // vertex creases alike.
                auto& array = As<FbxLayerElementCrease>(pElement).GetDirectArray();
                const int count = c.GetValueCount();
                array.SetCountUninitialized(count);
                c.NextDoubles(array.GetArray(), count);
            }
            break;
        default: break;
    }
    c.CloseField();
}

// The index field (one index per value) into the element's index array;
// answers whether the field was there with at least one value.
bool ReadIndices(FbxFieldContainer& c, FbxLayerElementArrayTemplate<int>& pIndices, const char* pField) {
    if (!c.FindField(pField)) return false;
    NextInts(c, pIndices);
    c.CloseField();
    // A field that is there but empty counts as no indices; ReadTextureElements relies on this to
    // leave such an element out.
    return pIndices.GetCount() > 0;
}

// "Version", "Name" and the two modes, which every element block has; the
// reference text goes to pReference whether or not the kind applies it.
int ReadCommonFields(FbxFieldContainer& c, const Dialect& pDialect, FbxLayerElement& pElement, bool pNameAlways,
                     bool pReferenceApplied, int& pReference) {
    // A missing version reads as 0 and so counts as old: the name is then left alone unless
    // pNameAlways is set, and ReadData takes smoothing as hard or smooth.
    const int version = c.ReadIntField("Version", 0);
    if (pNameAlways || version > 100) pElement.SetName(FbxObject::StripPrefix(c.ReadStringField("Name", "")).Buffer());
    pElement.SetMappingMode(static_cast<FbxLayerElement::EMappingMode>(
        pDialect.mMappingModeFromName(c.ReadStringField("MappingInformationType", ""))));
    // Callers need the mode from the file even when the element does not take it, since they
    // decide by it whether to look for an index field.
    pReference = FbxLayerFileNames::ReferenceModeFromName(c.ReadStringField("ReferenceInformationType", ""));
    if (pReferenceApplied) pElement.SetReferenceMode(static_cast<FbxLayerElement::EReferenceMode>(pReference));
    return version;
}

// For 4 values the indices 0 to 3 pass, while -1 and 4 fail. No indices at all pass, even with no
// values; with no values, any index fails.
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
            // An index must be good in every column, so the shortest one sets the bound: columns
            // of 5 and 3 values give 3. The largest integer only starts the minimum off, and an
            // element without columns gives 0.
            int count = userData.GetDirectArrayCount() > 0 ? INT32_MAX : 0;
            for (int j = 0; j < userData.GetDirectArrayCount(); ++j)
                count = std::min(count, userData.GetDirectArrayVoid(j)->GetCount());
            return count;
        }
        default: return -1;
    }
}

// These are the types ReadUserDataColumn can store. A type added here needs a case there as well,
// or its values would be written as doubles.
bool IsUserDataColumnType(EFbxType pType) {
    return pType == eFbxBool || pType == eFbxInt || pType == eFbxFloat || pType == eFbxDouble;
}

// One column's values, as many as its "UserData" holds.
void ReadUserDataColumn(FbxFieldContainer& c, FbxLayerElementArray& pColumn, EFbxType pType) {
    if (!c.FindField("UserData")) return;
    const int count = c.GetValueCount();
    pColumn.SetCount(count);
    // The column's memory is untyped, so pType must be the type the column was created with; it
    // sets the stride of every write below.
    void* data = pColumn.GetData();
    for (int i = 0; i < count; ++i) {
        switch (pType) {
            case eFbxBool: static_cast<bool*>(data)[i] = c.NextBool(); break;
            case eFbxInt: static_cast<int*>(data)[i] = c.NextInt(); break;
            case eFbxFloat: static_cast<float*>(data)[i] = c.NextFloat(); break;
            default: static_cast<double*>(data)[i] = c.NextDouble(); break;
        }
    }
    c.CloseField();
}

// Null stands both for a position outside the list and for a place held by an element that could
// not be used; the caller treats the two alike.
FbxLayerElement* ElementAt(const ElementList& pList, int pIndex) {
    return pIndex >= 0 && pIndex < static_cast<int>(pList.size()) ? pList[static_cast<size_t>(pIndex)] : nullptr;
}

// Named by a layer with no block of its kind: one for the whole geometry.
template <class E>
E* CreateAllSame(FbxGeometry& pGeometry) {
    E* element = E::Create(&pGeometry, "");
    if (element) {
        element->SetMappingMode(FbxLayerElement::eAllSame);
        element->SetReferenceMode(FbxLayerElement::eDirect);
    }
    return element;
}

// One geometry block's reading.
class Reader {
public:
    // Only references are kept, so the container, status, manager and dialect must outlive the
    // reader.
    Reader(FbxFieldContainer& c, FbxStatus& pStatus, FbxManager& pManager, const Dialect& pDialect)
        : c(c), mStatus(pStatus), mManager(pManager), mDialect(pDialect) {}
    void ReadLayers(FbxGeometry& pGeometry);

private:
    bool KeepIndexedElement(FbxGeometry& pGeometry, FbxLayerElement& pElement);
    void ReadElements(FbxGeometry& pGeometry, const Kind& pKind, const char* pField, ElementList& pList);
    void ReadElementsOfKind(FbxGeometry& pGeometry, int pType, ElementList& pList);
    void ReadUserDataElements(FbxGeometry& pGeometry, ElementList& pList);
    void ReadTextureElements(FbxGeometry& pGeometry, ElementList& pList, int pChannel);
    void ReadUVElements(FbxGeometry& pGeometry, ElementList& pList, int pChannel);
    void InstallLayerEntry(FbxGeometry& pGeometry, FbxLayer& pLayer, const char* pType, int pTypedIndex,
                           const ElementList* pLists, const ElementList* pTextures, const ElementList* pUVs);

    FbxFieldContainer& c;
    FbxStatus& mStatus;
    FbxManager& mManager;
    const Dialect& mDialect;
};

}  // namespace

// The element that indexes outside its own values is kept from the layers.
bool Reader::KeepIndexedElement(FbxGeometry& pGeometry, FbxLayerElement& pElement) {
    // Direct elements do not use indices, so there is nothing to check.
    if (pElement.GetReferenceMode() == FbxLayerElement::eDirect) return true;
    const int count = DirectCount(pElement);
    FbxLayerElementArrayTemplate<int>* indices = IndexArrayOf(pElement);
    // Kinds whose indices point elsewhere, and elements without an index array, pass unchecked,
    // because no bound is known for them here.
    if (count < 0 || !indices || IndicesWithin(*indices, count)) return true;
    mStatus.SetCode(FbxStatus::eFailure, "Layer element index out of range in geometry \"%s\"", pGeometry.GetName());
    return false;
}

void Reader::ReadElements(FbxGeometry& pGeometry, const Kind& pKind, const char* pField, ElementList& pList) {
    while (c.FindField(pField)) {
        FbxLayerElement* element = CreateElement(pKind.mType, pGeometry);
        // The number written in the file is taken and dropped: elements are known by their order
        // of appearance, which is what ElementAt looks up.
        c.NextInt();
        if (element && c.EnterBlock()) {
            int reference = 0;
            const int version =
                ReadCommonFields(c, mDialect, *element, pKind.mNameAlways, pKind.mReferenceApplied, reference);
            ReadData(c, *element, pKind, pKind.mDataField, version);
            // Whether normals may have indices depends on the dialect; the other kinds go by their
            // table entry and the reference mode alone.
            const bool indexed = pKind.mType != FbxLayerElement::eNormal || mDialect.mNormalIndices;
            if (indexed && ReadsIndex(pKind, reference)) ReadIndices(c, *IndexArrayOf(*element), pKind.mIndexField);
            c.ExitBlock();
            // The indices can be checked only now, after both the values and the index field have
            // been read.
            if (!KeepIndexedElement(pGeometry, *element)) element = nullptr;
        }
        c.CloseField();
        // A null is added too, to keep the numbering. If the second of three blocks is unusable,
        // index 2 still finds the third; leaving the gap out would shift it to 1.
        pList.push_back(element);
    }
}

// The kinds read by the shared pattern, by their element type code.
void Reader::ReadElementsOfKind(FbxGeometry& pGeometry, int pType, ElementList& pList) {
    // An unread kind leaves its list empty, and its blocks are passed over.
    if (!mDialect.mReadsKind(pType)) return;
    for (const Kind& kind : kKinds)
        if (kind.mType == pType) ReadElements(pGeometry, kind, FbxLayerFileNames::BlockName(pType), pList);
}

// A UV set is told from the others by its block name, one for each channel, and otherwise goes
// through the same pattern as the other kinds.
void Reader::ReadUVElements(FbxGeometry& pGeometry, ElementList& pList, int pChannel) {
    if (FbxLayerElement::IsTextureChannel(pChannel) && mDialect.mReadsKind(pChannel))
        ReadElements(pGeometry, kUVKind, FbxLayerFileNames::kUVNames[pChannel - FbxLayerElement::sTypeTextureStartIndex],
                     pList);
}

// Texture elements join the channel's list only with texture indices: an
// element without any stands for nothing a layer could name.
void Reader::ReadTextureElements(FbxGeometry& pGeometry, ElementList& pList, int pChannel) {
    if (!FbxLayerElement::IsTextureChannel(pChannel) || !mDialect.mReadsKind(pChannel)) return;
    const char* field = FbxLayerFileNames::kTextureNames[pChannel - FbxLayerElement::sTypeTextureStartIndex];
    while (c.FindField(field)) {
        FbxLayerElementTexture* element = FbxLayerElementTexture::Create(&pGeometry, "");
        c.NextInt();
        bool withIndices = false;
        if (element && c.EnterBlock()) {
            int reference = 0;
            ReadCommonFields(c, mDialect, *element, false, true, reference);
            element->SetBlendMode(mDialect.mBlendModeFromName(c.ReadStringField("BlendMode", "")));
            element->SetAlpha(c.ReadDoubleField("TextureAlpha", 0.0));
            // A direct element is not searched for "TextureId", so it stays without indices and
            // does not join the list.
            if (reference != FbxLayerElement::eDirect)
                withIndices = ReadIndices(c, element->GetIndexArray(), "TextureId");
            c.ExitBlock();
        }
        c.CloseField();
        // Here a gap does close up, unlike in ReadElements: if the second of three blocks has no
        // indices, the third is reached by index 1.
        if (withIndices) pList.push_back(element);
    }
}

// User-data blocks: named columns of one numeric type each; a block with a
// column of another type is skipped and takes no number. Each column keeps
// the length its own values give it.
void Reader::ReadUserDataElements(FbxGeometry& pGeometry, ElementList& pList) {
    if (!mDialect.mReadsKind(FbxLayerElement::eUserData)) return;
    while (c.FindField("LayerElementUserData")) {
        c.NextInt();
        if (!c.EnterBlock()) {
            c.CloseField();
            // A block that cannot be entered still takes a number, whereas one with an unusable
            // column does not.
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
        // First pass over the columns: the element can be created only when the names and types of
        // all of them are known, so their values wait for the second pass.
        while (c.FindField("UserDataArray")) {
            const bool entered = c.EnterBlock();
            isColumn.push_back(entered);
            if (entered) {
                names.emplace_back(c.ReadStringField("UserDataName", ""));
                const FbxDataType type = mManager.LookupDataType(c.ReadStringField("UserDataType", ""));
                usable = usable && IsUserDataColumnType(type.ToEnum());
                types.Add(type);
                c.ExitBlock();
            }
            c.CloseField();
        }
        FbxLayerElementUserData* element = nullptr;
        if (usable) {
            // The pointers lead into the strings of names, so they are gathered only once that
            // list is complete; adding a name later could move the strings and leave the pointers
            // dangling.
            FbxArray<const char*> namePointers;
            for (const FbxString& name : names) namePointers.Add(name.Buffer());
            element = FbxLayerElementUserData::Create(&pGeometry, "", id, types, namePointers);
        }
        // Reached for an unsuitable column type and for a failed creation alike. The block is
        // still open here and must be exited and closed before going on.
        if (!element) {
            c.ExitBlock();
            c.CloseField();
            continue;
        }
        int reference = 0;
        ReadCommonFields(c, mDialect, *element, false, true, reference);
        // The first pass used up the "UserDataArray" fields; the second one has to start from the
        // top of the block.
        c.RewindBlock();
        // Two counters run because not every field is a column. If the middle one of three has no
        // block, occurrences 0 and 2 fill columns 0 and 1.
        for (size_t occurrence = 0, column = 0; c.FindField("UserDataArray"); ++occurrence) {
            if (occurrence < isColumn.size() && isColumn[occurrence] && c.EnterBlock()) {
                const int j = static_cast<int>(column++);
                if (FbxLayerElementArray* values = element->GetDirectArrayVoid(j))
                    ReadUserDataColumn(c, *values, element->GetDataType(j).ToEnum());
                c.ExitBlock();
            }
            c.CloseField();
        }
        // Indices come after the columns, whose lengths KeepIndexedElement then compares them
        // with.
        if (reference == FbxLayerElement::eIndexToDirect) ReadIndices(c, element->GetIndexArray(), "UserDataIndex");
        c.ExitBlock();
        c.CloseField();
        pList.push_back(KeepIndexedElement(pGeometry, *element) ? element : nullptr);
    }
}

void Reader::ReadLayers(FbxGeometry& pGeometry) {
    // Lists are indexed by element type code, so the array must reach the highest code. The place
    // for UVs stays empty, since UVs are kept by channel further down.
    ElementList lists[FbxLayerElement::eVisibility + 1];
    for (const int type : {FbxLayerElement::eMaterial, FbxLayerElement::eNormal, FbxLayerElement::eBinormal, FbxLayerElement::eTangent,
                           FbxLayerElement::eVertexColor, FbxLayerElement::ePolygonGroup, FbxLayerElement::eSmoothing})
        ReadElementsOfKind(pGeometry, type, lists[type]);
    ReadUserDataElements(pGeometry, lists[FbxLayerElement::eUserData]);
    for (const int type : {FbxLayerElement::eVisibility, FbxLayerElement::eEdgeCrease, FbxLayerElement::eVertexCrease,
                           FbxLayerElement::eHole})
        ReadElementsOfKind(pGeometry, type, lists[type]);
    ElementList textures[kChannels], uvs[kChannels];
    for (int channel = 0; channel < kChannels; ++channel) {
        ReadTextureElements(pGeometry, textures[channel], FbxLayerElement::sTypeTextureStartIndex + channel);
        ReadUVElements(pGeometry, uvs[channel], FbxLayerElement::sTypeTextureStartIndex + channel);
    }

    // All element lists must be complete by now, since a layer entry refers to them by position.
    while (c.FindField("Layer")) {
        const int number = c.NextInt();
        if (!c.EnterBlock()) {
            c.CloseField();
            continue;
        }
        while (c.FindField("LayerElement")) {
            if (c.EnterBlock()) {
                // A layer is asked for only by an entry that can be entered, so a "Layer" block
                // without entries creates none.
                if (!pGeometry.GetLayer(number)) pGeometry.CreateLayer();
                FbxLayer* layer = pGeometry.GetLayer(number);
                const std::string type = c.ReadStringField("Type", "");
                const int typedIndex = c.ReadIntField("TypedIndex", 0);
                // A negative index names no element and is passed over, as is an entry whose layer
                // does not exist.
                if (layer && typedIndex >= 0) InstallLayerEntry(pGeometry, *layer, type.c_str(), typedIndex, lists, textures, uvs);
                c.ExitBlock();
            }
            c.CloseField();
        }
        c.ExitBlock();
        c.CloseField();
    }
}

void Reader::InstallLayerEntry(FbxGeometry& pGeometry, FbxLayer& pLayer, const char* pType, int pTypedIndex,
                               const ElementList* pLists, const ElementList* pTextures, const ElementList* pUVs) {
    // The type text is compared first with the block names of the plain kinds, then with the
    // texture and UV names of every channel. UVs are skipped in this loop because their channel
    // must be known to install them.
    for (int code = FbxLayerElement::eNormal; code <= FbxLayerElement::eVisibility; ++code) {
        if (code == FbxLayerElement::eUV || std::strcmp(pType, FbxLayerFileNames::BlockName(code)) != 0) continue;
        // The name was recognised but the dialect does not read the kind, so the search ends
        // without touching the layer.
        if (!mDialect.mReadsKind(code)) return;
        if (FbxLayerElement* element = ElementAt(pLists[code], pTypedIndex))
            Install(pLayer, element);
        else if (code == FbxLayerElement::eMaterial && pTypedIndex == 0)
            pLayer.SetMaterials(CreateAllSame<FbxLayerElementMaterial>(pGeometry));
        return;
    }
    for (int channel = 0; channel < kChannels; ++channel) {
        const int code = FbxLayerElement::sTypeTextureStartIndex + channel;
        if (!mDialect.mReadsKind(code)) continue;
        if (std::strcmp(pType, FbxLayerFileNames::kTextureNames[channel]) == 0) {
            // Textures follow the materials' rule: index 0 without an element gets a new one
            // covering the whole geometry, while a higher index without an element installs
            // nothing.
            if (FbxLayerElement* element = ElementAt(pTextures[channel], pTypedIndex))
                pLayer.SetTexturesOfChannel(code, &As<FbxLayerElementTexture>(*element));
            else if (pTypedIndex == 0)
                pLayer.SetTexturesOfChannel(code, CreateAllSame<FbxLayerElementTexture>(pGeometry));
            return;
        }
        if (std::strcmp(pType, FbxLayerFileNames::kUVNames[channel]) == 0) {
            // UVs have no such replacement, so a missing element leaves the layer's UVs for this
            // channel as they are.
            if (FbxLayerElement* element = ElementAt(pUVs[channel], pTypedIndex))
                pLayer.SetUVs(&As<FbxLayerElementUV>(*element), code);
            return;
        }
    }
}

void ReadLayers(FbxFieldContainer& c, FbxGeometry& pGeometry, FbxStatus& pStatus, FbxManager& pManager,
                const Dialect& pDialect) {
    // The reader lives for this one call, and its element lists end with it; what remains is what
    // was created on the geometry and installed on its layers.
    Reader(c, pStatus, pManager, pDialect).ReadLayers(pGeometry);
}

}  // namespace FbxLayerElementFields
