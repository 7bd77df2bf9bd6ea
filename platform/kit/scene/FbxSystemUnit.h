// A length unit as centimetres per unit (the scale factor), with a
// multiplier on top. A plain value of those two doubles: the host reads and
// passes units by address as exactly that, so nothing may come before them.
#pragma once

#include <type_traits>

#include "kit/core/FbxString.h"

class FbxScene;

class FbxSystemUnit {
public:
    // What a scene conversion scales besides node translations, pivots,
    // offsets and translation curves.
    struct ConversionOptions {
        bool mConvertRrsNodes = false;
        bool mConvertLimits = false;
        bool mConvertClusters = false;
        bool mConvertLightIntensity = false;
        bool mConvertPhotometricLProperties = false;
        bool mConvertCameraClipPlanes = false;
    };
    static const ConversionOptions DefaultConversionOptions;

    explicit FbxSystemUnit(double pScaleFactor = 1.0, double pMultiplier = 1.0)
        : mScaleFactor(pScaleFactor), mMultiplier(pMultiplier) {}
    FbxSystemUnit(const FbxSystemUnit&) = default;
    FbxSystemUnit& operator=(const FbxSystemUnit&) = default;

    double GetScaleFactor() const { return mScaleFactor; }
    double GetMultiplier() const { return mMultiplier; }
    // The unit's name ("cm" or "centimeter"); a unit that is none of the
    // predefined ones reads as its size in centimetres ("2.5 cm").
    FbxString GetScaleFactorAsString(bool pAbbreviated = true) const;
    // What a length in this unit is multiplied by to give it in pTarget.
    double GetConversionFactorTo(const FbxSystemUnit& pTarget) const;
    double GetConversionFactorFrom(const FbxSystemUnit& pSource) const;

    // Scales the scene's lengths from the unit its global settings name
    // into this one, then names this unit there.
    void ConvertScene(FbxScene* pScene, const ConversionOptions& pOptions = DefaultConversionOptions) const;

    bool operator==(const FbxSystemUnit& pOther) const {
        return mScaleFactor == pOther.mScaleFactor && mMultiplier == pOther.mMultiplier;
    }
    bool operator!=(const FbxSystemUnit& pOther) const { return !(*this == pOther); }

    static const FbxSystemUnit mm;
    static const FbxSystemUnit cm;
    static const FbxSystemUnit dm;
    static const FbxSystemUnit m;
    static const FbxSystemUnit km;
    static const FbxSystemUnit Inch;
    static const FbxSystemUnit Foot;
    static const FbxSystemUnit Mile;
    static const FbxSystemUnit Yard;

private:
    double mScaleFactor;
    double mMultiplier;
};

static_assert(sizeof(FbxSystemUnit) == 2 * sizeof(double) && std::is_standard_layout_v<FbxSystemUnit>,
              "a unit crosses to the host as two doubles");
