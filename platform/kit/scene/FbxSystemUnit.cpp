/*
 * Names length units, computes the factors between them and rescales scenes. ConvertScene derives
 * one factor from the unit in the global settings, walks the nodes below the root and has
 * ScaleNode multiply their lengths together with the curves. It records the new unit last, because
 * the stored unit is what the factor is computed from.
 */
#include "kit/scene/FbxSystemUnit.h"

#include <cmath>

#include "kit/scene/FbxCamera.h"
#include "kit/scene/FbxGlobalSettings.h"
#include "kit/scene/FbxLight.h"
#include "kit/scene/FbxScene.h"
#include "kit/scene/FbxSceneConversion.h"

const FbxSystemUnit FbxSystemUnit::mm(0.1);
const FbxSystemUnit FbxSystemUnit::cm(1.0);
const FbxSystemUnit FbxSystemUnit::dm(10.0);
const FbxSystemUnit FbxSystemUnit::m(100.0);
const FbxSystemUnit FbxSystemUnit::km(100000.0);
const FbxSystemUnit FbxSystemUnit::Inch(2.54);
const FbxSystemUnit FbxSystemUnit::Foot(30.48);
const FbxSystemUnit FbxSystemUnit::Mile(160934.4);
const FbxSystemUnit FbxSystemUnit::Yard(91.44);
const FbxSystemUnit::ConversionOptions FbxSystemUnit::DefaultConversionOptions{true, true, true, true, true, true};

namespace {
struct UnitName {
    double mScaleFactor;
    const char* mAbbreviation;
    const char* mName;
};
// The factors have to equal those of the predefined units exactly, since the name lookup compares
// doubles with ==.
constexpr UnitName kUnitNames[] = {
    {0.1, "mm", "millimeter"}, {1.0, "cm", "centimeter"}, {10.0, "dm", "decimeter"},
    {100.0, "m", "meter"},     {100000.0, "km", "kilometer"}, {2.54, "in", "inch"},
    {30.48, "ft", "foot"},     {91.44, "yd", "yard"},      {160934.4, "mi", "mile"},
};

using fbxkit::conversion::RemapVector;
using fbxkit::conversion::ScaleScalar;
using fbxkit::conversion::SignedPermutation;

void ScaleVector(FbxPropertyT<FbxDouble3>& pProperty, double pFactor) {
    // The default permutation leaves each channel in place and the offset is zero, so only the
    // factor acts.
    RemapVector(pProperty, SignedPermutation(), FbxDouble3(pFactor, pFactor, pFactor), FbxDouble3(0.0, 0.0, 0.0));
}

void ScaleNode(FbxNode& pNode, double pFactor, const FbxSystemUnit::ConversionOptions& pOptions) {
    // These are all lengths; rotation and scaling are angles and ratios, which a change of unit
    // leaves alone.
    for (auto* vector : {&pNode.LclTranslation, &pNode.RotationOffset, &pNode.RotationPivot, &pNode.ScalingOffset,
                         &pNode.ScalingPivot})
        ScaleVector(*vector, pFactor);
    if (pOptions.mConvertLimits) {
        ScaleVector(pNode.TranslationMin, pFactor);
        ScaleVector(pNode.TranslationMax, pFactor);
    }
    FbxNodeAttribute* attribute = pNode.GetNodeAttribute();
    if (!attribute) return;
    if (attribute->GetAttributeType() == FbxNodeAttribute::eCamera && pOptions.mConvertCameraClipPlanes) {
        auto* camera = static_cast<FbxCamera*>(attribute);
        ScaleScalar(camera->NearPlane, pFactor);
        ScaleScalar(camera->FarPlane, pFactor);
    }
    if (attribute->GetAttributeType() == FbxNodeAttribute::eLight) {
        auto* light = static_cast<FbxLight*>(attribute);
        if (pOptions.mConvertPhotometricLProperties)
            for (auto* distance : {&light->DecayStart, &light->NearAttenuationStart, &light->NearAttenuationEnd,
                                   &light->FarAttenuationStart, &light->FarAttenuationEnd})
                ScaleScalar(*distance, pFactor);
        // A decaying light keeps its brightness at the same place: the
        // intensity grows with the decay's power of the factor.
        const int decay = light->DecayType.Get();
        // From metres to centimetres the factor is 100, so a decay of 2 multiplies the intensity
        // by 10000. A decay of 0 does not depend on distance and needs no correction.
        if (pOptions.mConvertLightIntensity && decay > 0 && decay <= 3)
            ScaleScalar(light->Intensity, std::pow(pFactor, decay));
    }
}
}  // namespace

FbxString FbxSystemUnit::GetScaleFactorAsString(bool pAbbreviated) const {
    for (const UnitName& unit : kUnitNames)
        if (unit.mScaleFactor == mScaleFactor) return pAbbreviated ? unit.mAbbreviation : unit.mName;
    // The %g format keeps six significant digits, so 1.23456789 reads as 1.23457.
    return FbxString::Format(pAbbreviated ? "%g cm" : "%g centimeters", mScaleFactor);
}

double FbxSystemUnit::GetConversionFactorTo(const FbxSystemUnit& pTarget) const {
    const double target = pTarget.mScaleFactor * pTarget.mMultiplier;
    // Both sides are in centimetres: a foot to inches gives 30.48 / 2.54 = 12. A target of zero
    // size yields 1 instead of a division by zero, while a source of zero size yields 0, which
    // ConvertScene filters out.
    return target == 0.0 ? 1.0 : mScaleFactor * mMultiplier / target;
}

double FbxSystemUnit::GetConversionFactorFrom(const FbxSystemUnit& pSource) const {
    return pSource.GetConversionFactorTo(*this);
}

void FbxSystemUnit::ConvertScene(FbxScene* pScene, const ConversionOptions& pOptions) const {
    if (!pScene) return;
    FbxGlobalSettings& settings = pScene->GetGlobalSettings();
    const double factor = settings.GetSystemUnit().GetConversionFactorTo(*this);
    // A zero or non-finite unit would wipe or poison every length.
    if (factor != 1.0 && std::isfinite(factor) && factor != 0.0)
        fbxkit::conversion::ForEachNode(pScene->GetRootNode(), [&](FbxNode& node) { ScaleNode(node, factor, pOptions); });
    // Needed even at a factor of 1: a scale of 1 with a multiplier of 100 measures the same as a
    // metre but is stored differently.
    settings.SetSystemUnit(*this);
}
