/*
 * Holds the setters that reconcile or clamp values, and the reset that the constructor also runs.
 */
#include "kit/scene/FbxSceneLightSettings.h"

#include <cmath>

void FbxSceneLightSettings::AssignFogStart(double pStart) {
    mFogStart = pStart > 0.0 ? pStart : 0.0;
    // With a range of 10 to 20, a start of 30 moves the end to 30 as well.
    if (mFogEnd < mFogStart) mFogEnd = mFogStart;
}

void FbxSceneLightSettings::AssignShadowIntensity(double pIntensity) {
    // NaN fails both comparisons below and would otherwise be stored.
    if (std::isnan(pIntensity)) pIntensity = 0.0;
    mShadowIntensity = pIntensity < 0.0 ? 0.0 : (pIntensity > 100.0 ? 100.0 : pIntensity);
}

void FbxSceneLightSettings::RestoreDefaults() {
    mAmbientColor = FbxColor(0.0, 0.0, 0.0, 1.0);
    mFogEnable = false;
    mFogMode = eLinear;
    mFogDensity = mFogStart = mFogEnd = 0.0;
    mFogColor = FbxColor(1.0, 1.0, 1.0, 1.0);
    mShadowPlanes.clear();
    mUseShadow = false;
    mShadowIntensity = 0.0;
}
