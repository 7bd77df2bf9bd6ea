/*
 * Stores scene-wide settings as properties and converts between them and the richer types that
 * callers use. An axis system is split into three axis indices with signs and rebuilt from them,
 * the sign of the third axis carrying the handedness. A unit is split between a scale property and
 * a plain member, so the unit setters are what keeps the two halves together. Time markers live in
 * a vector, and the current one is an index into it.
 */
#include "kit/scene/FbxGlobalSettings.h"

#include <cstdlib>

FBXKIT_OBJECT_IMPLEMENT(FbxGlobalSettings, "GlobalSettings", nullptr, "GlobalSettings::")

FbxGlobalSettings::FbxGlobalSettings(FbxManager& pManager, const char* pName) : FbxObject(pManager, pName) {
    // The defaults are Y up, Z front and X as coord axis, all positive, which is right-handed
    // because Y x Z = X.
    UpAxis.StaticInit(this, "UpAxis", FbxIntDT, 1);
    UpAxisSign.StaticInit(this, "UpAxisSign", FbxIntDT, 1);
    FrontAxis.StaticInit(this, "FrontAxis", FbxIntDT, 2);
    FrontAxisSign.StaticInit(this, "FrontAxisSign", FbxIntDT, 1);
    CoordAxis.StaticInit(this, "CoordAxis", FbxIntDT, 0);
    CoordAxisSign.StaticInit(this, "CoordAxisSign", FbxIntDT, 1);
    // -1 is no axis index, so it shows that no original up axis has been set yet.
    OriginalUpAxis.StaticInit(this, "OriginalUpAxis", FbxIntDT, -1);
    OriginalUpAxisSign.StaticInit(this, "OriginalUpAxisSign", FbxIntDT, 1);
    UnitScaleFactor.StaticInit(this, "UnitScaleFactor", FbxDoubleDT, 1.0);
    OriginalUnitScaleFactor.StaticInit(this, "OriginalUnitScaleFactor", FbxDoubleDT, 1.0);
    AmbientColor.StaticInit(this, "AmbientColor", FbxColor3DT, FbxDouble3(0, 0, 0));
    DefaultCamera.StaticInit(this, "DefaultCamera", FbxStringDT, FbxString("Producer Perspective"));
    TimeMode.StaticInit(this, "TimeMode", FbxEnumDT, FbxTime::eDefaultMode);
    TimeProtocol.StaticInit(this, "TimeProtocol", FbxEnumDT, 2);
    SnapOnFrameMode.StaticInit(this, "SnapOnFrameMode", FbxEnumDT, 0);
    TimeSpanStart.StaticInit(this, "TimeSpanStart", FbxTimeDT, FbxTime(0));
    TimeSpanStop.StaticInit(this, "TimeSpanStop", FbxTimeDT, FbxTime(0));
    CustomFrameRate.StaticInit(this, "CustomFrameRate", FbxDoubleDT, -1.0);
    TimeMarker.StaticInit(this, "TimeMarker", FbxCompoundDT);
    CurrentTimeMarker.StaticInit(this, "CurrentTimeMarker", FbxIntDT, -1);
    ActiveAnimStackName.StaticInit(this, "ActiveAnimStackName", FbxStringDT, FbxString());
}

// ---------------------------------------------------------------- axes
//
// Files name three axes by index (0 X, 1 Y, 2 Z) with signs: up, front and
// the remaining "coord" axis. The front axis is the even or odd one of the
// two axes other than up; the system is right-handed when coord = up x front.

namespace {
// The two axes other than pUp, even one first.
void OtherAxes(int pUp, int& pEven, int& pOdd) {
    // Even and odd mean first and second of the remaining pair, not the parity of the index: up X
    // leaves Y and Z, up Y leaves X and Z, up Z leaves X and Y.
    pEven = pUp == 0 ? 1 : 0;
    pOdd = pUp == 2 ? 1 : 2;
}

// The sign of axis pThird in the cross product of unit axes pFirst x pSecond.
int CrossSign(int pFirst, int pSecond) { return (pSecond - pFirst + 3) % 3 == 1 ? 1 : -1; }

// Zero counts as positive, so a stored sign of 0 cannot turn a product of signs into 0.
int SignOf(int pValue) { return pValue < 0 ? -1 : 1; }
}  // namespace

void FbxGlobalSettings::SetAxisSystem(const FbxAxisSystem& pAxisSystem) {
    int upSign = 1, frontSign = 1;
    // FbxAxisSystem counts axes from 1, the properties from 0.
    const int up = pAxisSystem.GetUpVector(upSign) - 1;
    const FbxAxisSystem::EFrontVector parity = pAxisSystem.GetFrontVector(frontSign);
    int even = 0, odd = 0;
    OtherAxes(up, even, odd);
    const int front = parity == FbxAxisSystem::eParityEven ? even : odd;
    // The three indices add up to 3, so up 1 and front 2 leave coord 0.
    const int coord = 3 - up - front;
    // For +Y up and +Z front, CrossSign(1, 2) sees (2 - 1 + 3) % 3 = 1 and gives 1, so coord is +X
    // when right-handed and -X when left-handed. Negating either up or front flips the result.
    const int rightHandedSign = upSign * frontSign * CrossSign(up, front);
    const int coordSign = pAxisSystem.GetCoorSystem() == FbxAxisSystem::eRightHanded ? rightHandedSign : -rightHandedSign;
    UpAxis.Set(up);
    UpAxisSign.Set(upSign);
    FrontAxis.Set(front);
    FrontAxisSign.Set(frontSign);
    CoordAxis.Set(coord);
    CoordAxisSign.Set(coordSign);
}

FbxAxisSystem FbxGlobalSettings::GetAxisSystem() const {
    const int up = UpAxis.Get(), upSign = SignOf(UpAxisSign.Get());
    const int front = FrontAxis.Get(), frontSign = SignOf(FrontAxisSign.Get());
    // The properties are public and can hold any integer. An index outside 0 to 2, or a front
    // equal to up, describes no system, so the default one is returned. CoordAxis is not
    // consulted, since up and front already determine it.
    const bool valid = up >= 0 && up <= 2 && front >= 0 && front <= 2 && up != front;
    if (!valid) return FbxAxisSystem();
    int even = 0, odd = 0;
    OtherAxes(up, even, odd);
    const int parity = front == even ? FbxAxisSystem::eParityEven : FbxAxisSystem::eParityOdd;
    const int rightHandedSign = upSign * frontSign * CrossSign(up, front);
    // This reverses the setter: the system is right-handed when the stored coord sign agrees with
    // up x front.
    const auto handedness =
        SignOf(CoordAxisSign.Get()) == rightHandedSign ? FbxAxisSystem::eRightHanded : FbxAxisSystem::eLeftHanded;
    // Going back to counting from 1 lets the sign travel in the number: negative X becomes -1,
    // where index 0 could carry no sign.
    return FbxAxisSystem(upSign * (up + 1), frontSign * parity, handedness);
}

void FbxGlobalSettings::SetOriginalUpAxis(const FbxAxisSystem& pAxisSystem) {
    int sign = 1;
    // Of the whole system only the up axis and its sign are kept, counted from 0 like UpAxis.
    OriginalUpAxis.Set(pAxisSystem.GetUpVector(sign) - 1);
    OriginalUpAxisSign.Set(sign);
}

int FbxGlobalSettings::GetOriginalUpAxis() const { return OriginalUpAxis.Get(); }

// ---------------------------------------------------------------- units

void FbxGlobalSettings::SetSystemUnit(const FbxSystemUnit& pOther) {
    UnitScaleFactor.Set(pOther.GetScaleFactor());
    // Setting the UnitScaleFactor property directly leaves this multiplier as it was, and
    // GetSystemUnit combines the two.
    mUnitMultiplier = pOther.GetMultiplier();
}

FbxSystemUnit FbxGlobalSettings::GetSystemUnit() const { return FbxSystemUnit(UnitScaleFactor.Get(), mUnitMultiplier); }

void FbxGlobalSettings::SetOriginalSystemUnit(const FbxSystemUnit& pOther) {
    OriginalUnitScaleFactor.Set(pOther.GetScaleFactor());
    mOriginalUnitMultiplier = pOther.GetMultiplier();
}

FbxSystemUnit FbxGlobalSettings::GetOriginalSystemUnit() const {
    return FbxSystemUnit(OriginalUnitScaleFactor.Get(), mOriginalUnitMultiplier);
}

// ---------------------------------------------------------------- time, colour, camera

void FbxGlobalSettings::SetTimelineDefaultTimeSpan(const FbxTimeSpan& pTimeSpan) {
    TimeSpanStart.Set(pTimeSpan.GetStart());
    TimeSpanStop.Set(pTimeSpan.GetStop());
}

void FbxGlobalSettings::GetTimelineDefaultTimeSpan(FbxTimeSpan& pTimeSpan) const {
    pTimeSpan.Set(TimeSpanStart.Get(), TimeSpanStop.Get());
}

void FbxGlobalSettings::RemoveAllTimeMarkers() {
    mTimeMarkers.clear();
    // A leftover index would name no marker, or a different one once new markers are added.
    CurrentTimeMarker.Set(-1);
}

const FbxTimeMarkerRecord* FbxGlobalSettings::TimeMarkerAt(int pIndex) const {
    // The pointer leads into the vector, so adding or removing markers can invalidate it.
    return pIndex >= 0 && pIndex < GetTimeMarkerCount() ? &mTimeMarkers[static_cast<size_t>(pIndex)] : nullptr;
}

bool FbxGlobalSettings::SetCurrentTimeMarker(int pIndex) {
    // -1 is accepted to deselect; with two markers the valid values are -1, 0 and 1.
    if (pIndex < -1 || pIndex >= GetTimeMarkerCount()) return false;
    CurrentTimeMarker.Set(pIndex);
    return true;
}

void FbxGlobalSettings::SetAmbientColor(const FbxColor& pAmbientColor) {
    // Only the three colour components are stored; alpha is not kept.
    AmbientColor.Set(FbxDouble3(pAmbientColor.mRed, pAmbientColor.mGreen, pAmbientColor.mBlue));
}

FbxColor FbxGlobalSettings::GetAmbientColor() const { return FbxColor(AmbientColor.Get()); }

bool FbxGlobalSettings::SetDefaultCamera(const char* pCameraName) {
    if (!pCameraName) return false;
    // Just the name is stored, without looking for such a camera in the scene.
    DefaultCamera.Set(FbxString(pCameraName));
    return true;
}
