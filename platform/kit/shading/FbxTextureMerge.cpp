/*
 * Decides whether two file textures count as equal for merging, going from the general object
 * comparison to the names and then to image placement, and stopping at the first difference. File
 * names are compared byte by byte, so "A.png" and "a.png" differ.
 */
#include <cstring>

#include "kit/shading/FbxTexture.h"

bool FbxFileTexture::IsEqualForMerge(const FbxObject& pOther) const {
    if (!FbxObject::IsEqualForMerge(pOther)) return false;
    const auto* other = FbxCast<FbxFileTexture>(&pOther);
    // An object of another class can't match, and the comparisons below need a valid pointer.
    if (!other) return false;
    if (std::strcmp(GetFileName(), other->GetFileName()) != 0 ||
        std::strcmp(GetRelativeFileName(), other->GetRelativeFileName()) != 0 ||
        !(MediaNameRef() == other->MediaNameRef()))
        return false;
    if (GetCroppingLeft() != other->GetCroppingLeft() || GetCroppingTop() != other->GetCroppingTop() ||
        GetCroppingRight() != other->GetCroppingRight() || GetCroppingBottom() != other->GetCroppingBottom())
        return false;
    return GetAlphaSource() == other->GetAlphaSource() && GetPlanarMappingNormal() == other->GetPlanarMappingNormal() &&
           UVTranslationData() == other->UVTranslationData() && UVScalingData() == other->UVScalingData();
}
