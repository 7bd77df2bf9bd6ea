/*
 * Converts shape layer elements between full lists parallel to the base mesh and lists of changes
 * alone. Expand and Reduce pick the element class for a kind and pass it to ExpandKind or
 * ReduceKind, which walk the shape's layers and pair each element with the base's of the same
 * layer index. Both copy the shape's arrays first, then clear and refill them in place. The
 * overloads of Sum, Difference, Same and Offset let one template body serve vectors, colours and
 * texture coordinates.
 */
#include "fbxformat/fbx7/FbxShapeLayerElements.h"

#include <cmath>
#include <vector>

#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxLayer.h"
#include "kit/math/FbxAMatrix.h"

namespace {

// An absolute limit per component, used for vectors and colours. It does not scale with the size
// of the values.
constexpr double kTolerance = 1e-6;

// Per value kind: sum, difference and equality as shapes compare them.
// Vectors compare x, y, z; colours all four; texture coordinates exactly.
FbxVector4 Sum(const FbxVector4& a, const FbxVector4& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3] + b[3]};
}
// The w of a difference is set to 0, so adding it back through Sum leaves the base's w as it was.
FbxVector4 Difference(const FbxVector4& a, const FbxVector4& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2], 0.0}; }
// A change in w alone counts as no change, and ReduceKind then leaves that entry out.
bool Same(const FbxVector4& a, const FbxVector4& b) {
    for (int axis = 0; axis < 3; ++axis)
        if (std::fabs(a[axis] - b[axis]) > kTolerance) return false;
    return true;
}

FbxColor Sum(const FbxColor& a, const FbxColor& b) {
    return {a.mRed + b.mRed, a.mGreen + b.mGreen, a.mBlue + b.mBlue, a.mAlpha + b.mAlpha};
}
FbxColor Difference(const FbxColor& a, const FbxColor& b) {
    return {a.mRed - b.mRed, a.mGreen - b.mGreen, a.mBlue - b.mBlue, a.mAlpha - b.mAlpha};
}
bool Same(const FbxColor& a, const FbxColor& b) {
    return std::fabs(a.mRed - b.mRed) <= kTolerance && std::fabs(a.mGreen - b.mGreen) <= kTolerance &&
           std::fabs(a.mBlue - b.mBlue) <= kTolerance && std::fabs(a.mAlpha - b.mAlpha) <= kTolerance;
}

FbxVector2 Sum(const FbxVector2& a, const FbxVector2& b) { return {a[0] + b[0], a[1] + b[1]}; }
FbxVector2 Difference(const FbxVector2& a, const FbxVector2& b) { return {a[0] - b[0], a[1] - b[1]}; }
// There is no tolerance here, so even a shift of 1e-9 in a texture coordinate is stored as a
// change.
bool Same(const FbxVector2& a, const FbxVector2& b) { return a[0] == b[0] && a[1] == b[1]; }

// What a relative shape stores: vectors as the difference of both sides
// taken through the base's pivot (as its points are), the rest plainly.
FbxVector4 Offset(const FbxVector4& pShape, const FbxVector4& pBase, const FbxAMatrix& pPivot) {
    // Both ends are taken as points with w 1, so the pivot's translation cancels in the difference
    // and its rotation and scaling remain. With a pivot that scales by 2, a normal going from (0,
    // 0, 1) to (0, 1, 0) gives the offset (0, 2, -2).
    const FbxVector4 to = pPivot.MultT(FbxVector4(pShape[0], pShape[1], pShape[2], 1.0));
    const FbxVector4 from = pPivot.MultT(FbxVector4(pBase[0], pBase[1], pBase[2], 1.0));
    return Difference(to, from);
}
// Colours and texture coordinates land here. For FbxVector4 the plain function above matches
// equally well and is preferred over a template.
template <class T>
T Offset(const T& pShape, const T& pBase, const FbxAMatrix&) {
    return Difference(pShape, pBase);
}

// The cast is unchecked: pType must be the kind that E stands for, as the switches in Expand and
// Reduce ensure. Null means that the layer or its element is absent.
template <class E>
E* ElementOn(const FbxLayerContainer& pContainer, int pIndex, int pType) {
    const FbxLayer* layer = pContainer.GetLayer(pIndex, pType);
    return layer ? static_cast<E*>(layer->GetLayerElementOfType(pType)) : nullptr;
}

// Entries of an element's mapping: its index count when indexed, else its
// value count.
template <class E>
int MappedCount(const E& pElement) {
    return pElement.GetReferenceMode() != FbxLayerElement::eDirect ? pElement.GetIndexArray().GetCount()
                                                                   : pElement.GetDirectArray().GetCount();
}

// A copy is needed because the callers clear the array and refill it while still reading the old
// values.
template <class T>
std::vector<T> Values(const FbxLayerElementArrayTemplate<T>& pArray) {
    std::vector<T> values;
    values.reserve(static_cast<size_t>(pArray.GetCount()));
    for (int i = 0; i < pArray.GetCount(); ++i) values.push_back(pArray.GetAt(i));
    return values;
}

// Rebuilds one value per mapped entry of the base. For base normals n0, n1, n2, shape indexes -1,
// 0, -1 and one stored offset d, the result is n0, n1 + d, n2. In absolute mode the middle entry
// is d itself.
template <class E>
int ExpandKind(int pType, const FbxGeometry& pBase, FbxShape& pShape) {
    using T = typename E::ValueType;
    const bool absolute = pShape.IsAbsoluteMode();
    int outside = 0;
    for (int i = 0; i < pShape.GetLayerCount(); ++i) {
        E* shapeElement = ElementOn<E>(pShape, i, pType);
        const E* baseElement = ElementOn<E>(pBase, i, pType);
        if (!shapeElement || !baseElement || shapeElement->GetReferenceMode() != FbxLayerElement::eIndexToDirect)
            continue;
        const int count = MappedCount(*baseElement);
        // Tested before anything is modified, so a layer that does not match is left whole.
        if (count != shapeElement->GetIndexArray().GetCount()) continue;
        const bool baseIndexed = baseElement->GetReferenceMode() != FbxLayerElement::eDirect;
        shapeElement->SetMappingMode(baseElement->GetMappingMode());
        shapeElement->SetReferenceMode(baseElement->GetReferenceMode());
        // Taken before the clears below, since input and output share the same arrays.
        const std::vector<T> values = Values(shapeElement->GetDirectArray());
        const std::vector<int> indexes = Values(shapeElement->GetIndexArray());
        auto& direct = shapeElement->GetDirectArray();
        auto& index = shapeElement->GetIndexArray();
        direct.Clear();
        index.Clear();
        const auto& baseValues = baseElement->GetDirectArray();
        for (int u = 0; u < count; ++u) {
            const int k = baseIndexed ? baseElement->GetIndexArray().GetAt(u) : u;
            // A base index outside the base's values gives a default value instead of a read out
            // of range.
            const T base = baseValues.IsValidIndex(k) ? baseValues.GetAt(k) : T();
            const int x = indexes[static_cast<size_t>(u)];
            const bool valid = x >= 0 && x < static_cast<int>(values.size());
            // The index -1 is the regular mark for unchanged and is not counted. With three
            // values, an index of 3 or -2 is counted, and the entry still takes the base's value.
            if (x != -1 && !valid) ++outside;
            // An unchanged entry is the base's value, colours included.
            if (!valid)
                direct.Add(base);
            else
                direct.Add(absolute ? values[static_cast<size_t>(x)] : Sum(base, values[static_cast<size_t>(x)]));
            // Each entry has just added its own value, so the index is simply u. Base indexes 0,
            // 0, 1 become three values with indexes 0, 1, 2: the base's reference mode is kept,
            // its sharing of values is not.
            if (baseIndexed) index.Add(u);
        }
    }
    return outside;
}

// The result tells whether the layers could be reduced. Layers are handled in order and changed in
// place, so after a false answer the earlier ones are already in the reduced form.
template <class E>
bool ReduceKind(int pType, const FbxGeometry& pBase, FbxShape& pShape) {
    using T = typename E::ValueType;
    const bool absolute = pShape.IsAbsoluteMode();
    FbxAMatrix pivot;
    pBase.GetPivotMatrix(pivot);
    for (int i = 0; i < pShape.GetLayerCount(); ++i) {
        E* shapeElement = ElementOn<E>(pShape, i, pType);
        if (!shapeElement) continue;
        const E* baseElement = ElementOn<E>(pBase, i, pType);
        if (!baseElement) return true;
        const int count = MappedCount(*baseElement);
        const FbxLayerElement::EMappingMode mapping = baseElement->GetMappingMode();
        // Entries are compared by position, which needs equal counts and the same mapping.
        // Mappings other than by control point or by polygon vertex are refused before the element
        // is touched.
        if (count != MappedCount(*shapeElement) || mapping != shapeElement->GetMappingMode() ||
            (mapping != FbxLayerElement::eByControlPoint && mapping != FbxLayerElement::eByPolygonVertex))
            return false;
        const bool baseIndexed = baseElement->GetReferenceMode() != FbxLayerElement::eDirect;
        const bool shapeIndexed = shapeElement->GetReferenceMode() != FbxLayerElement::eDirect;
        const std::vector<int> indexes = shapeIndexed ? Values(shapeElement->GetIndexArray()) : std::vector<int>();
        const std::vector<T> values = Values(shapeElement->GetDirectArray());
        // The result is indexed even when the shape came in direct, because unchanged entries are
        // expressed through the index array.
        shapeElement->SetReferenceMode(FbxLayerElement::eIndexToDirect);
        auto& direct = shapeElement->GetDirectArray();
        auto& index = shapeElement->GetIndexArray();
        direct.Clear();
        index.Clear();
        const auto& baseValues = baseElement->GetDirectArray();
        for (int u = 0; u < count; ++u) {
            const int x = shapeIndexed ? indexes[static_cast<size_t>(u)] : u;
            const int k = baseIndexed ? baseElement->GetIndexArray().GetAt(u) : u;
            // An entry that points outside the shape's or the base's values has nothing to compare
            // and is written as unchanged.
            if (x < 0 || x >= static_cast<int>(values.size()) || !baseValues.IsValidIndex(k)) {
                index.Add(-1);
                continue;
            }
            // The comparison uses the values as they stand, before the pivot is applied, so a
            // scaling pivot does not alter what counts as a change.
            const T& shape = values[static_cast<size_t>(x)];
            const T base = baseValues.GetAt(k);
            // Only a value equal to its base is left out: a zero shape
            // colour over a coloured base is a change like any other.
            if (Same(shape, base)) {
                index.Add(-1);
                continue;
            }
            // Add answers the position of the new value, which becomes the index. If only entry 2
            // of 4 changed, one value is stored and the indexes are -1, -1, 0, -1.
            index.Add(direct.Add(absolute ? shape : Offset(shape, base, pivot)));
        }
    }
    return true;
}

}  // namespace

namespace FbxShapeLayerElements {

int Expand(int pType, const FbxGeometry& pBase, FbxShape& pShape) {
    switch (pType) {
        case FbxLayerElement::eNormal:
            return ExpandKind<FbxLayerElementNormal>(pType, pBase, pShape);
        case FbxLayerElement::eBinormal:
            return ExpandKind<FbxLayerElementBinormal>(pType, pBase, pShape);
        case FbxLayerElement::eTangent:
            return ExpandKind<FbxLayerElementTangent>(pType, pBase, pShape);
        case FbxLayerElement::eVertexColor:
            return ExpandKind<FbxLayerElementVertexColor>(pType, pBase, pShape);
        case FbxLayerElement::eUV:
            return ExpandKind<FbxLayerElementUV>(pType, pBase, pShape);
        // Other kinds are left untouched and report no stray indexes.
        default:
            return 0;
    }
}

bool Reduce(int pType, const FbxGeometry& pBase, FbxShape& pShapeCopy) {
    switch (pType) {
        case FbxLayerElement::eNormal:
            return ReduceKind<FbxLayerElementNormal>(pType, pBase, pShapeCopy);
        case FbxLayerElement::eBinormal:
            return ReduceKind<FbxLayerElementBinormal>(pType, pBase, pShapeCopy);
        case FbxLayerElement::eTangent:
            return ReduceKind<FbxLayerElementTangent>(pType, pBase, pShapeCopy);
        case FbxLayerElement::eVertexColor:
            return ReduceKind<FbxLayerElementVertexColor>(pType, pBase, pShapeCopy);
        case FbxLayerElement::eUV:
            return ReduceKind<FbxLayerElementUV>(pType, pBase, pShapeCopy);
        // A kind without a reduced form needs no work, which counts as success.
        default:
            return true;
    }
}

}  // namespace FbxShapeLayerElements
