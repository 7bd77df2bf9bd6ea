/*
 * Keeps a node attribute's layers and layer elements in two separate owning lists, and makes the
 * elements themselves. A creator builds an element and hands it to its owner through AdoptNew;
 * putting it on a layer is a separate step, so an element may sit in no layer or in several.
 * CopyFrom relies on this split: it duplicates the elements first, then rebuilds the layers and
 * points their slots at the duplicates.
 */
#include "kit/geometry/FbxLayerContainer.h"

#include <algorithm>

FBXKIT_OBJECT_IMPLEMENT(FbxLayerContainer, "NodeAttribute", nullptr, "NodeAttribute::")

FbxLayerContainer::FbxLayerContainer(FbxManager& pManager, const char* pName) : FbxNodeAttribute(pManager, pName) {}

FbxLayerContainer::~FbxLayerContainer() {
    // Layers only point at elements, so the two lists are deleted independently and an element
    // shared by several layers is deleted once.
    for (FbxLayer* layer : mLayers) delete layer;
    for (FbxLayerElement* element : mElements) delete element;
}

bool FbxLayerContainer::CopyFrom(const FbxObject& pSource) {
    // Copying onto itself must stop here, since the lists deleted below would be the very ones
    // read afterwards.
    if (&pSource == this) return true;
    const FbxLayerContainer* source = FbxCast<FbxLayerContainer>(&pSource);
    // Both checks come before any deletion, so a source of another kind or a failed base copy
    // leaves the layers and elements in place.
    if (!source || !FbxNodeAttribute::CopyFrom(pSource)) return false;
    for (FbxLayer* layer : mLayers) delete layer;
    for (FbxLayerElement* element : mElements) delete element;
    mLayers.Clear();
    mElements.Clear();
    FbxArray<FbxLayerElement*> copies;  // in step with source->mElements
    for (const FbxLayerElement* element : source->mElements) copies.Add(element->Duplicate(this));
    for (const FbxLayer* layer : source->mLayers) {
        FbxLayer* copy = mLayers[CreateLayer()];
        // Slots are translated by position: the element at index 2 of source->mElements becomes
        // copies[2]. Layers that share an element in the source therefore share one copy, and a
        // pointer not found there gives a null slot.
        copy->CopySlotsFrom(*layer, [&](const FbxLayerElement* pElement) -> FbxLayerElement* {
            const int at = source->mElements.Find(const_cast<FbxLayerElement*>(pElement));
            return at < 0 ? nullptr : copies[at];
        });
    }
    return true;
}

int FbxLayerContainer::CreateLayer() { return mLayers.Add(new FbxLayer); }

void FbxLayerContainer::TruncateLayers(int pCount) {
    // Works from the end, so the remaining indices stay valid; a negative count acts as 0. With 5
    // layers and pCount 2, indices 4, 3 and 2 go.
    while (mLayers.GetCount() > std::max(pCount, 0)) {
        delete mLayers[mLayers.GetCount() - 1];
        mLayers.RemoveLast();
    }
}

int FbxLayerContainer::GetLayerCount(int pType, bool pUVCount) const {
    int count = 0;
    for (const FbxLayer* layer : mLayers)
        if (layer->GetLayerElementOfType(pType, pUVCount)) ++count;
    return count;
}

int FbxLayerContainer::GetLayerIndex(int pIndex, int pType, bool pIsUV) const {
    // The && skips the increment on layers without the kind, so found counts matches only. If
    // layers 0, 2 and 3 match, pIndex 1 passes layer 0, raising found to 1, and returns 2. A
    // negative pIndex or one past the last match gives -1.
    for (int i = 0, found = 0; i < mLayers.GetCount(); ++i)
        if (mLayers[i]->GetLayerElementOfType(pType, pIsUV) && found++ == pIndex) return i;
    return -1;
}

FbxLayer* FbxLayerContainer::GetLayer(int pIndex, int pType, bool pIsUV) const {
    // A miss arrives as index -1, which the one-argument GetLayer turns into null.
    return GetLayer(GetLayerIndex(pIndex, pType, pIsUV));
}

// Element creators: every element belongs to the container it is made for.
namespace {
template <class E>
E* AdoptNew(FbxLayerContainer* pOwner, E* pElement) {
    pOwner->AdoptLayerElement(pElement);
    return pElement;
}
}  // namespace

// Serves the kinds whose whole state is modes and arrays; kinds with further fields have their own
// Duplicate below.
#define FBXKIT_LAYER_ELEMENT_CREATE(Class)                                     \
    Class* Class::Create(FbxLayerContainer* pOwner, const char* pName) {       \
        return pOwner ? AdoptNew(pOwner, new Class(pOwner, pName)) : nullptr;  \
    }                                                                          \
    Class* Class::Duplicate(FbxLayerContainer* pOwner) const {                 \
        Class* copy = Create(pOwner, GetName());                               \
        if (copy) copy->CopyContents(*this);                                   \
        return copy;                                                           \
    }
FBXKIT_LAYER_ELEMENT_CREATE(FbxLayerElementNormal)
FBXKIT_LAYER_ELEMENT_CREATE(FbxLayerElementBinormal)
FBXKIT_LAYER_ELEMENT_CREATE(FbxLayerElementTangent)
FBXKIT_LAYER_ELEMENT_CREATE(FbxLayerElementUV)
FBXKIT_LAYER_ELEMENT_CREATE(FbxLayerElementVertexColor)
FBXKIT_LAYER_ELEMENT_CREATE(FbxLayerElementMaterial)
FBXKIT_LAYER_ELEMENT_CREATE(FbxLayerElementPolygonGroup)
FBXKIT_LAYER_ELEMENT_CREATE(FbxLayerElementSmoothing)
FBXKIT_LAYER_ELEMENT_CREATE(FbxLayerElementHole)
FBXKIT_LAYER_ELEMENT_CREATE(FbxLayerElementVisibility)

FbxLayerElementTexture* FbxLayerElementTexture::Create(FbxLayerContainer* pOwner, const char* pName) {
    return pOwner ? AdoptNew(pOwner, new FbxLayerElementTexture(pOwner, pName)) : nullptr;
}

FbxLayerElementTexture* FbxLayerElementTexture::Duplicate(FbxLayerContainer* pOwner) const {
    FbxLayerElementTexture* copy = Create(pOwner, GetName());
    if (!copy) return nullptr;
    copy->CopyContents(*this);
    // CopyContents covers only modes and arrays, so the blend mode and alpha are carried over
    // here.
    copy->mBlendMode = mBlendMode;
    copy->mAlpha = mAlpha;
    return copy;
}

FbxLayerElementUserData::FbxLayerElementUserData(FbxLayerContainer* pOwner, const char* pName, int pId)
    : FbxLayerElementTemplate<void*>(pOwner, pName), mId(pId) {}

FbxLayerElementCrease* FbxLayerElementCrease::Create(FbxLayerContainer* pOwner, const char* pName, bool pVertexCrease) {
    if (!pOwner) return nullptr;
    auto* element = new FbxLayerElementCrease(pOwner, pName);
    element->mVertexCrease = pVertexCrease;
    return AdoptNew(pOwner, element);
}

FbxLayerElementCrease* FbxLayerElementCrease::Duplicate(FbxLayerContainer* pOwner) const {
    // The kind goes in through Create because CopyContents does not carry mVertexCrease; without
    // it a vertex crease would be copied as an edge crease.
    FbxLayerElementCrease* copy = Create(pOwner, GetName(), mVertexCrease);
    if (copy) copy->CopyContents(*this);
    return copy;
}

FbxLayerElementUserData* FbxLayerElementUserData::Duplicate(FbxLayerContainer* pOwner) const {
    if (!pOwner) return nullptr;
    auto* copy = new FbxLayerElementUserData(pOwner, GetName(), mId);
    // The values live in mColumns, not in the inherited direct array, so modes, indices and
    // columns are copied one by one instead of through CopyContents.
    copy->SetMappingMode(GetMappingMode());
    copy->SetReferenceMode(GetReferenceMode());
    copy->GetIndexArray() = GetIndexArray();
    copy->mColumns = mColumns;
    return AdoptNew(pOwner, copy);
}

FbxLayerElementUserData* FbxLayerElementUserData::Create(FbxLayerContainer* pOwner, const char* pName, int pId,
                                                         const FbxArray<FbxDataType>& pDataTypes,
                                                         const FbxArray<const char*>& pDataNames) {
    // The loop below reads both lists with one index, so their lengths must match.
    if (!pOwner || pDataTypes.GetCount() != pDataNames.GetCount()) return nullptr;
    auto* element = new FbxLayerElementUserData(pOwner, pName, pId);
    // Columns start without values; ResizeAllDirectArrays gives them their items.
    for (int i = 0; i < pDataTypes.GetCount(); ++i)
        element->mColumns.Add(Column{pDataTypes[i], FbxString(pDataNames[i]), FbxLayerElementArray(pDataTypes[i].ToEnum())});
    return AdoptNew(pOwner, element);
}

FbxLayerElementArray* FbxLayerElementUserData::GetDirectArrayVoid(int pIndex) {
    return mColumns.IsValidIndex(pIndex) ? &mColumns[pIndex].mValues : nullptr;
}

FbxDataType FbxLayerElementUserData::GetDataType(int pIndex) const {
    return mColumns.IsValidIndex(pIndex) ? mColumns[pIndex].mType : FbxDataType();
}

const char* FbxLayerElementUserData::GetDataName(int pIndex) const {
    return mColumns.IsValidIndex(pIndex) ? mColumns[pIndex].mName.Buffer() : "";
}

void FbxLayerElementUserData::ResizeAllDirectArrays(int pCount) {
    for (Column& column : mColumns) column.mValues.SetCount(pCount);
}
