// Layer data in the form older files give it: everything on layer 0, the
// elements made on first use, materials and textures held by the elements
// themselves; and the per-take lists of blend-shape channels that writers
// of those files keep while they write.

#include <algorithm>

#include "kit/deformers/FbxDeformer.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxLayerContainer.h"
#include "kit/scene/FbxNode.h"

namespace {

// Makes layer 0 when the container has no layers, so callers can use the reference without a null
// check.
FbxLayer& FirstLayer(FbxLayerContainer& pContainer) {
    if (pContainer.GetLayerCount() == 0) pContainer.CreateLayer();
    return *pContainer.GetLayer(0);
}

// A reference array entry is looked for by its value.
template <class T>
int FindItem(const FbxLayerElementArrayTemplate<T>& pArray, T pItem) {
    for (int i = 0; i < pArray.GetCount(); ++i)
        if (pArray.GetAt(i) == pItem) return i;
    return -1;
}

// Adding A, B, A in turn to an empty array leaves A, B. New objects go at the end, so indices
// already written into the direct array keep their meaning.
template <class E>
void AppendOnce(E& pElement, typename E::ValueType pItem) {
    if (FindItem(pElement.GetDirectArray(), pItem) < 0) pElement.GetDirectArray().Add(pItem);
}

// A new element for objects of older files: one object for everything
// until indices say otherwise.
template <class E>
E* NewObjectElement(FbxLayerContainer& pOwner) {
    // Create gives null only without an owner, which the reference rules out, so the result is
    // used unchecked. The container owns the element from here on, but the caller must still put
    // it in a layer slot.
    E* element = E::Create(&pOwner, "");
    element->SetMappingMode(FbxLayerElement::eAllSame);
    element->SetReferenceMode(FbxLayerElement::eIndexToDirect);
    return element;
}

template <class E>
void ResetIndices(E& pElement, FbxLayerElement::EMappingMode pMapping, int pCount) {
    pElement.SetMappingMode(pMapping);
    pElement.SetReferenceMode(FbxLayerElement::eIndexToDirect);
    auto& indices = pElement.GetIndexArray();
    // SetCount zeroes only the items it adds, so the old indices must go first. With indices 2, 1
    // and pCount 3, the result is 0, 0, 0; without the Clear it would be 2, 1, 0.
    indices.Clear();
    indices.SetCount(pCount);
}

}  // namespace

// ------------------------------------------------------------- container

bool FbxLayerContainer::ReleaseLayerElement(FbxLayerElement* pElement) {
    // Looking the pointer up first means that null, or an element kept by another container, is
    // refused before any layer is touched.
    const int at = pElement ? mElements.Find(pElement) : -1;
    if (at < 0) return false;
    // Every layer drops its pointer before the delete, since several may share the element. Taking
    // it out of mElements as well keeps the destructor from deleting it a second time.
    for (FbxLayer* layer : mLayers) layer->Forget(pElement);
    mElements.RemoveAt(at);
    delete pElement;
    return true;
}

bool FbxLayerContainer::AddMaterialToLayer(FbxSurfaceMaterial* pMaterial, int pLayerIndex) {
    // Only layer 0 is made on demand; any other index must already name a layer, or the call fails
    // below.
    if (pLayerIndex == 0) FirstLayer(*this);
    FbxLayer* layer = GetLayer(pLayerIndex);
    if (!pMaterial || !layer) return false;
    if (!layer->GetMaterials()) layer->SetMaterials(NewObjectElement<FbxLayerElementMaterial>(*this));
    AppendOnce(*layer->GetMaterials(), pMaterial);
    return true;
}

bool FbxLayerContainer::AddTextureToLayer(FbxTexture* pTexture, int pChannel, int pLayerIndex) {
    if (pLayerIndex == 0) FirstLayer(*this);
    FbxLayer* layer = GetLayer(pLayerIndex);
    // The channel is checked before a slot is read or filled, so a code such as eUV makes no
    // element.
    if (!pTexture || !layer || !FbxLayerElement::IsTextureChannel(pChannel)) return false;
    if (!layer->GetTextures(pChannel))
        layer->SetTextures(pChannel, NewObjectElement<FbxLayerElementTexture>(*this));
    AppendOnce(*layer->GetTextures(pChannel), pTexture);
    return true;
}

int FbxLayerContainer::TextureCountInLayer(int pChannel, int pLayerIndex) const {
    const FbxLayer* layer = GetLayer(pLayerIndex);
    const FbxLayerElementTexture* textures = layer ? layer->GetTextures(pChannel) : nullptr;
    return textures ? textures->GetDirectArray().GetCount() : 0;
}

FbxTexture* FbxLayerContainer::TextureInLayer(int pIndex, int pChannel, int pLayerIndex) const {
    const FbxLayer* layer = GetLayer(pLayerIndex);
    const FbxLayerElementTexture* textures = layer ? layer->GetTextures(pChannel) : nullptr;
    // The index is checked here because GetAt reads outside the array as zero bytes instead of
    // reporting a miss.
    return textures && textures->GetDirectArray().IsValidIndex(pIndex) ? textures->GetDirectArray().GetAt(pIndex)
                                                                       : nullptr;
}

// ------------------------------------------------------------ geometry base

int FbxGeometryBase::MappedEntryCount(FbxLayerElement::EMappingMode pMapping) const {
    // Polygons and edges are counted only on a mesh; another geometry gets 0 for those mappings,
    // so ResetIndices leaves its index array empty.
    const auto* mesh = FbxCast<FbxMesh>(this);
    switch (pMapping) {
        case FbxLayerElement::eByControlPoint: return GetControlPointsCount();
        case FbxLayerElement::eByPolygonVertex: return mesh ? mesh->GetPolygonVertexCount() : 0;
        case FbxLayerElement::eByPolygon: return mesh ? mesh->GetPolygonCount() : 0;
        case FbxLayerElement::eByEdge: return mesh ? mesh->GetMeshEdgeCount() : 0;
        case FbxLayerElement::eAllSame: return 1;
        default: return 0;
    }
}

FbxLayerElementNormal* FbxGeometryBase::SizeNormalElement(int pCount, FbxLayerElement::EMappingMode pMapping) {
    FbxLayer& layer = FirstLayer(*this);
    if (!layer.GetNormals()) layer.SetNormals(FbxLayerElementNormal::Create(this, ""));
    FbxLayerElementNormal* normals = layer.GetNormals();
    normals->SetMappingMode(pMapping);
    normals->SetReferenceMode(FbxLayerElement::eDirect);
    // An existing element is resized in place: going from 2 to 4 normals keeps the first 2 and
    // adds 2 zero ones. Indices left from an earlier mode stay, but GetMappedValue does not read
    // them in direct mode.
    normals->GetDirectArray().SetCount(std::max(pCount, 0));
    return normals;
}

FbxLayerElementArrayTemplate<FbxVector4>* FbxGeometryBase::NormalArray() const {
    FbxLayerElementNormal* normals = GetElementNormal(0);
    return normals ? &normals->GetDirectArray() : nullptr;
}

FbxLayerElementUV* FbxGeometryBase::InitTextureUVMapping(FbxLayerElement::EMappingMode pMapping, int pChannel) {
    if (!FbxLayerElement::IsTextureChannel(pChannel)) return nullptr;
    FbxLayer& layer = FirstLayer(*this);
    if (!layer.GetUVs(pChannel)) layer.SetUVs(FbxLayerElementUV::Create(this, ""), pChannel);
    FbxLayerElementUV* uvs = layer.GetUVs(pChannel);
    uvs->SetMappingMode(pMapping);
    // By polygon vertex, UVs are reached through the index array, so corners can share one; other
    // mappings take the entry number as the UV number. Only modes are set here: values and indices
    // keep their counts.
    uvs->SetReferenceMode(pMapping == FbxLayerElement::eByPolygonVertex ? FbxLayerElement::eIndexToDirect
                                                                        : FbxLayerElement::eDirect);
    return uvs;
}

void FbxGeometryBase::InitTextureUV(int pCount, int pChannel) {
    FbxLayerElementUV* uvs = GetElementUV(0, pChannel);
    if (!uvs) return;
    // Clearing first makes every UV zero, where SetCount alone would keep the old values. The
    // element is not made here, so InitTextureUVMapping has to come before this call.
    uvs->GetDirectArray().Clear();
    uvs->GetDirectArray().SetCount(std::max(pCount, 0));
}

int FbxGeometryBase::TextureUVCount(int pChannel) const {
    const FbxLayerElementUV* uvs = GetElementUV(0, pChannel);
    return uvs ? uvs->GetDirectArray().GetCount() : 0;
}

FbxVector2* FbxGeometryBase::TextureUVArray(int pChannel) const {
    FbxLayerElementUV* uvs = GetElementUV(0, pChannel);
    // The pointer leads straight into the array's storage and holds only until its count changes.
    // An empty array gives null, the same answer as a missing element.
    return uvs && uvs->GetDirectArray().GetCount() > 0 ? uvs->GetDirectArray().GetArray() : nullptr;
}

FbxLayerElementArrayTemplate<int>* FbxGeometryBase::MaterialIndexArray() const {
    FbxLayerElementMaterial* materials = GetElementMaterial(0);
    return materials ? &materials->GetIndexArray() : nullptr;
}

// ----------------------------------------------------------------- geometry

FbxLayerElementMaterial* FbxGeometry::InitMaterialIndices(FbxLayerElement::EMappingMode pMapping) {
    FbxLayer& layer = FirstLayer(*this);
    if (!layer.GetMaterials()) layer.SetMaterials(NewObjectElement<FbxLayerElementMaterial>(*this));
    // Materials already in the direct array stay; only the modes and indices start over, with each
    // entry referring to item 0. For eByPolygon on a mesh of 6 polygons that is 6 zero indices.
    ResetIndices(*layer.GetMaterials(), pMapping, MappedEntryCount(pMapping));
    return layer.GetMaterials();
}

FbxLayerElementTexture* FbxGeometry::InitTextureIndices(FbxLayerElement::EMappingMode pMapping, int pChannel) {
    // Checked before FirstLayer, so a code that is no texture channel does not leave a new layer
    // behind.
    if (!FbxLayerElement::IsTextureChannel(pChannel)) return nullptr;
    FbxLayer& layer = FirstLayer(*this);
    if (!layer.GetTextures(pChannel)) layer.SetTextures(pChannel, NewObjectElement<FbxLayerElementTexture>(*this));
    ResetIndices(*layer.GetTextures(pChannel), pMapping, MappedEntryCount(pMapping));
    return layer.GetTextures(pChannel);
}

int FbxGeometry::NodeMaterialCount() const {
    const FbxNode* node = GetNode();
    return node ? node->GetMaterialCount() : 0;
}

FbxSurfaceMaterial* FbxGeometry::NodeMaterial(int pIndex) const {
    const FbxNode* node = GetNode();
    return node && pIndex >= 0 && pIndex < node->GetMaterialCount() ? node->GetMaterial(pIndex) : nullptr;
}

// Appends one entry for each channel found, without looking for entries already there: a second
// call for the same take lists its channels twice, and RemoveShapeChannelTakes then drops both
// sets.
void FbxGeometry::AddShapeChannelTakes(const char* pTakeName) {
    if (!pTakeName) return;
    for (int d = 0, count = GetDeformerCount(FbxDeformer::eBlendShape); d < count; ++d) {
        // The static_cast relies on the deformers being counted and fetched under the same
        // eBlendShape filter.
        auto* blendShape = static_cast<FbxBlendShape*>(GetDeformer(d, FbxDeformer::eBlendShape));
        for (int c = 0, channels = blendShape->GetBlendShapeChannelCount(); c < channels; ++c)
            if (FbxBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(c))
                mShapeTakes.Add(ShapeTake{FbxString(pTakeName), channel});
    }
}

void FbxGeometry::RemoveShapeChannelTakes(const char* pTakeName) {
    if (!pTakeName) return;
    // Runs backwards because a removal shifts the later entries down. With takes A, A, B, removing
    // A at index 1 and then at 0 leaves B; a forward loop would step over the second A.
    for (int i = mShapeTakes.GetCount() - 1; i >= 0; --i)
        if (mShapeTakes[i].mTake == pTakeName) mShapeTakes.RemoveAt(i);
}

void FbxGeometry::GetShapeTakeChannels(const char* pTakeName, FbxArray<FbxBlendShapeChannel*>& pChannels) const {
    // Emptied before the null check, so the caller's list never keeps channels of an earlier
    // query. Matches come out in the order they were added.
    pChannels.Clear();
    if (!pTakeName) return;
    for (const ShapeTake& take : mShapeTakes)
        if (take.mTake == pTakeName) pChannels.Add(take.mChannel);
}
