// A scene's light settings beside its lights: the ambient light, the fog
// and the shadow planes onto which lights cast shadows.
#pragma once

#include <vector>

#include "kit/core/FbxAlloc.h"
#include "kit/core/FbxTypes.h"
#include "kit/math/FbxVector4.h"

struct FbxShadowPlaneRecord {
    bool mEnable = false;
    FbxVector4 mOrigin{0.0, 0.0, 0.0, 0.0};
    FbxVector4 mNormal{0.0, 0.0, 0.0, 0.0};
};

class FbxSceneLightSettings {
    FBXKIT_ALLOCATED_CLASS
public:
    enum EFogMode { eLinear = 0, eExponential = 1, eExponentialSquared = 2 };

    FbxSceneLightSettings() { RestoreDefaults(); }

    void AssignAmbientLightColor(const FbxColor& pColor) { mAmbientColor = pColor; }
    const FbxColor& AmbientLightColor() const { return mAmbientColor; }

    void AssignFogEnable(bool pEnable) { mFogEnable = pEnable; }
    bool FogEnable() const { return mFogEnable; }
    // Codes outside the three modes are kept as linear fog.
    void AssignFogMode(int pMode) { mFogMode = pMode >= eLinear && pMode <= eExponentialSquared ? pMode : eLinear; }
    int FogMode() const { return mFogMode; }
    // Density and distances are never negative, and the fog never ends
    // before it starts: the end is kept at least at the start.
    void AssignFogDensity(double pDensity) { mFogDensity = pDensity > 0.0 ? pDensity : 0.0; }
    double FogDensity() const { return mFogDensity; }
    void AssignFogStart(double pStart);
    double FogStart() const { return mFogStart; }
    void AssignFogEnd(double pEnd) { mFogEnd = pEnd > mFogStart ? pEnd : mFogStart; }
    double FogEnd() const { return mFogEnd; }
    void AssignFogColor(const FbxColor& pColor) { mFogColor = pColor; }
    const FbxColor& FogColor() const { return mFogColor; }

    void AddShadowPlane(const FbxShadowPlaneRecord& pPlane) { mShadowPlanes.push_back(pPlane); }
    int ShadowPlaneCount() const { return static_cast<int>(mShadowPlanes.size()); }
    const FbxShadowPlaneRecord* ShadowPlaneAt(int pIndex) const {
        return pIndex >= 0 && pIndex < ShadowPlaneCount() ? &mShadowPlanes[static_cast<size_t>(pIndex)] : nullptr;
    }
    void RemoveAllShadowPlanes() { mShadowPlanes.clear(); }
    void AssignUseShadow(bool pUse) { mUseShadow = pUse; }
    bool UseShadow() const { return mUseShadow; }
    // A percentage, kept between 0 and 100.
    void AssignShadowIntensity(double pIntensity);
    double ShadowIntensity() const { return mShadowIntensity; }

    // No ambient light, no fog, no shadow planes.
    void RestoreDefaults();

private:
    FbxColor mAmbientColor;
    bool mFogEnable = false;
    int mFogMode = eLinear;
    double mFogDensity = 0.0, mFogStart = 0.0, mFogEnd = 0.0;
    FbxColor mFogColor;
    std::vector<FbxShadowPlaneRecord> mShadowPlanes;
    bool mUseShadow = false;
    double mShadowIntensity = 0.0;
};
