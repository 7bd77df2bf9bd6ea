// Time and time span exports.
#include "binding/Frame.h"
#include "kit/math/FbxTime.h"

using namespace vx;

namespace {

using Mode = In<FbxTime::EMode>;
using Protocol = In<FbxTime::EProtocol>;
using Element = In<FbxTime::EElement>;
using Time = ByVal<FbxTime>;
using Span = This<FbxTimeSpan>;
using Int = In<int32_t>;

// Builds a time from its parts, since SetTime fills an existing object and returns no time. In a
// mode of 30 frames a second, second 1 and frame 15 make 1.5 seconds. The parts are plain ints, so
// a swapped pair would go unnoticed.
FbxTime TimeOf(int pHour, int pMinute, int pSecond, int pFrame, int pField, int pResidual, FbxTime::EMode pMode) {
    FbxTime time;
    time.SetTime(pHour, pMinute, pSecond, pFrame, pField, pResidual, pMode);
    return time;
}

// Parses text into a time. Nothing tells the host whether the text was understood; it receives
// whatever the time holds after the call. Mode and protocol must be those the text was written
// with, or the same digits mean another time.
FbxTime TimeOfText(const char* pText, FbxTime::EMode pMode, FbxTime::EProtocol pProtocol) {
    FbxTime time;
    time.SetTimeString(pText, pMode, pProtocol);
    return time;
}

// The host may pass null for a part it does not want; that part is dropped
// instead of written through a null address.
bool SplitTime(const FbxTime& pTime, int32_t* pHour, int32_t* pMinute, int32_t* pSecond, int32_t* pFrame,
               int32_t* pField, int32_t* pResidual, FbxTime::EMode pMode) {
    // GetTime takes references, which cannot be null, so an unwanted part needs somewhere to go.
    // Six separate slots keep the outputs from overlapping. They stay uninitialised because they
    // are written to and never read here.
    int32_t unused[6];
    // Both branches are int32_t variables, so the expression refers to the chosen one itself and
    // the kit writes directly into the host's memory. If the host wants just hour and frame, the
    // other parts land in slots 1, 2, 4 and 5.
    return pTime.GetTime(pHour ? *pHour : unused[0], pMinute ? *pMinute : unused[1], pSecond ? *pSecond : unused[2],
                         pFrame ? *pFrame : unused[3], pField ? *pField : unused[4], pResidual ? *pResidual : unused[5],
                         pMode);
}

}  // namespace

// The raw value is the kit's own tick count; together with FbxTime_GetRaw it carries a time across
// without the rounding that milliseconds bring.
VX_EXPORT(FbxTime_FromRaw, RCopy<FbxTime>, FbxTime::FromRaw(a0), In<int64_t>);
VX_EXPORT(FbxTime_FromMilliSeconds, RCopy<FbxTime>, FbxTime::FromMilliSeconds(a0), In<int64_t>);
VX_EXPORT(FbxTime_FromSecondDouble, RCopy<FbxTime>, FbxTime::FromSecondDouble(a0), In<double>);
VX_EXPORT(FbxTime_FromFrame__SWIG_0, RCopy<FbxTime>, FbxTime::FromFrame(a0, a1), In<int64_t>, Mode);
// The default mode stands for the global time mode, so the result depends on what
// FbxTime_SetGlobalTimeMode last set. Frame 30 is 1 second at 30 frames a second but 1.25 seconds
// at 24.
VX_EXPORT(FbxTime_FromFrame__SWIG_1, RCopy<FbxTime>, FbxTime::FromFrame(a0, FbxTime::eDefaultMode), In<int64_t>);
// Takes a fractional frame such as 10.5, which the int64 form cannot express.
VX_EXPORT(FbxTime_FromFramePrecise__SWIG_0, RCopy<FbxTime>, FbxTime::FromFramePrecise(a0, a1), In<double>, Mode);
VX_EXPORT(FbxTime_FromFramePrecise__SWIG_1, RCopy<FbxTime>, FbxTime::FromFramePrecise(a0, FbxTime::eDefaultMode), In<double>);
VX_EXPORT(FbxTime_FromTimeNoOptionalArgs, RCopy<FbxTime>, TimeOf(a0, a1, a2, a3, a4, a5, a6), Int, Int, Int, Int, Int, Int, Mode);
VX_EXPORT(FbxTime_FromTimeStringNoOptionalArgs, RCopy<FbxTime>, TimeOfText(a0, a1, a2), Text, Mode, Protocol);
VX_EXPORT(FbxTime_GetFrameRate, R<double>, FbxTime::GetFrameRate(a0), Mode);
VX_EXPORT(FbxTime_ConvertFrameRateToTimeMode__SWIG_0, R<FbxTime::EMode>, FbxTime::ConvertFrameRateToTimeMode(a0, a1), In<double>,
          In<double>);
// The tolerance is fixed at 1e-8, nearly an exact match. The rounded 29.97 differs from 30000/1001
// by about 0.00003, so matching it to that rate needs the longer form with a wider tolerance.
VX_EXPORT(FbxTime_ConvertFrameRateToTimeMode__SWIG_1, R<FbxTime::EMode>, FbxTime::ConvertFrameRateToTimeMode(a0, 1e-8), In<double>);
VX_EXPORT(FbxTime_GetOneFrameValue__SWIG_0, R<int64_t>, FbxTime::GetOneFrameValue(a0), Mode);
VX_EXPORT(FbxTime_GetOneFrameValue__SWIG_1, R<int64_t>, FbxTime::GetOneFrameValue(FbxTime::eDefaultMode));
VX_EXPORT(FbxTime_IsDropFrame__SWIG_0, RBool, FbxTime::IsDropFrame(a0), Mode);
VX_EXPORT(FbxTime_IsDropFrame__SWIG_1, RBool, FbxTime::IsDropFrame(FbxTime::eDefaultMode));
VX_EXPORT(FbxTime_GetGlobalTimeMode, R<FbxTime::EMode>, FbxTime::GetGlobalTimeMode());
// Changes state shared by the whole process: later calls that use the default mode follow it,
// including calls on times made earlier. The custom frame rate is fixed at 0.0, so a host cannot
// set one through this export.
VX_EXPORT(FbxTime_SetGlobalTimeMode, RVoid, FbxTime::SetGlobalTimeMode(a0, 0.0), Mode);
VX_EXPORT(FbxTime_GetGlobalTimeProtocol, R<FbxTime::EProtocol>, FbxTime::GetGlobalTimeProtocol());
VX_EXPORT(FbxTime_SetGlobalTimeProtocol, RVoid, FbxTime::SetGlobalTimeProtocol(a0), Protocol);

VX_EXPORT(FbxTime_GetRaw, R<int64_t>, a0->Get(), This<FbxTime>);
VX_EXPORT(FbxTime_GetMilliSeconds, R<int64_t>, a0->GetMilliSeconds(), This<FbxTime>);
VX_EXPORT(FbxTime_GetSecondDouble, R<double>, a0->GetSecondDouble(), This<FbxTime>);
VX_EXPORT(FbxTime_GetHourCount, R<int32_t>, a0->GetHourCount(), This<FbxTime>);
VX_EXPORT(FbxTime_GetMinuteCount, R<int32_t>, a0->GetMinuteCount(), This<FbxTime>);
VX_EXPORT(FbxTime_GetSecondCount, R<int32_t>, a0->GetSecondCount(), This<FbxTime>);
// Frame counts are 64-bit, unlike the hour, minute and second counts, so a host must declare the
// wider type for them.
VX_EXPORT(FbxTime_GetFrameCount__SWIG_0, R<int64_t>, a0->GetFrameCount(a1), This<FbxTime>, Mode);
VX_EXPORT(FbxTime_GetFrameCount__SWIG_1, R<int64_t>, a0->GetFrameCount(FbxTime::eDefaultMode), This<FbxTime>);
VX_EXPORT(FbxTime_GetFrameCountPrecise__SWIG_0, R<double>, a0->GetFrameCountPrecise(a1), This<FbxTime>, Mode);
VX_EXPORT(FbxTime_GetFrameCountPrecise__SWIG_1, R<double>, a0->GetFrameCountPrecise(FbxTime::eDefaultMode), This<FbxTime>);
VX_EXPORT(FbxTime_GetFieldCount__SWIG_0, R<int32_t>, a0->GetFieldCount(a1), This<FbxTime>, Mode);
VX_EXPORT(FbxTime_GetFieldCount__SWIG_1, R<int32_t>, a0->GetFieldCount(FbxTime::eDefaultMode), This<FbxTime>);
VX_EXPORT(FbxTime_GetResidual__SWIG_0, R<int32_t>, a0->GetResidual(a1), This<FbxTime>, Mode);
VX_EXPORT(FbxTime_GetResidual__SWIG_1, R<int32_t>, a0->GetResidual(FbxTime::eDefaultMode), This<FbxTime>);
// Returns a single character and not text, so the host must not treat the result as an address.
VX_EXPORT(FbxTime_GetFrameSeparator__SWIG_0, R<char>, a0->GetFrameSeparator(a1), This<FbxTime>, Mode);
VX_EXPORT(FbxTime_GetFrameSeparator__SWIG_1, R<char>, a0->GetFrameSeparator(FbxTime::eDefaultMode), This<FbxTime>);
VX_EXPORT(FbxTime_GetFramedTime__SWIG_0, RCopy<FbxTime>, a0->GetFramedTime(a1), This<FbxTime>, Bool);
// Fixes the rounding flag at true. The time itself is unchanged; the framed time is a new value.
VX_EXPORT(FbxTime_GetFramedTime__SWIG_1, RCopy<FbxTime>, a0->GetFramedTime(true), This<FbxTime>);
// SplitTime takes the time by reference, hence the dereference. The six addresses run from hour to
// residual, and any of them may be null.
VX_EXPORT(FbxTime_GetTime__SWIG_0, RBool, SplitTime(*a0, a1, a2, a3, a4, a5, a6, a7), This<FbxTime>, Addr<int32_t>,
          Addr<int32_t>, Addr<int32_t>, Addr<int32_t>, Addr<int32_t>, Addr<int32_t>, Mode);
VX_EXPORT(FbxTime_GetTime__SWIG_1, RBool, SplitTime(*a0, a1, a2, a3, a4, a5, a6, FbxTime::eDefaultMode), This<FbxTime>,
          Addr<int32_t>, Addr<int32_t>, Addr<int32_t>, Addr<int32_t>, Addr<int32_t>, Addr<int32_t>);
// The two elements share a type, so swapping them compiles: the first is where the text starts,
// the second where it ends.
VX_EXPORT(FbxTime_GetTimeStringNoOptionalArgs, RText, a0->GetTimeString(a1, a2, a3, a4), This<FbxTime>, Element, Element, Mode,
          Protocol);

// Returns a copy, so changing it does not move the span; write it back with SetStart or Set.
VX_EXPORT(FbxTimeSpan_GetStart, RCopy<FbxTime>, a0->GetStart(), Span);
VX_EXPORT(FbxTimeSpan_GetStop, RCopy<FbxTime>, a0->GetStop(), Span);
VX_EXPORT(FbxTimeSpan_SetStart, RVoid, a0->SetStart(a1), Span, Time);
VX_EXPORT(FbxTimeSpan_SetStop, RVoid, a0->SetStop(a1), Span, Time);
VX_EXPORT(FbxTimeSpan_Set, RVoid, a0->Set(a1, a2), Span, Time, Time);
VX_EXPORT(FbxTimeSpan_GetDirection, R<int32_t>, a0->GetDirection(), Span);
// Signed duration keeps the direction, while GetDuration drops it. A span from 5 to 2 seconds
// gives -3 here and 3 in the next export.
VX_EXPORT(FbxTimeSpan_GetSignedDuration, RCopy<FbxTime>, a0->GetSignedDuration(), Span);
VX_EXPORT(FbxTimeSpan_GetDuration, RCopy<FbxTime>, a0->GetDuration(), Span);
VX_EXPORT(FbxTimeSpan_IsInside, RBool, a0->IsInside(a1), Span, Time);
// The overlap comes back as a new span and a0 stays as it was, whereas UnionAssignment below
// changes a0 in place and returns nothing.
VX_EXPORT(FbxTimeSpan_Intersect, RCopy<FbxTimeSpan>, a0->Intersect(a1), Span, CRef<FbxTimeSpan>);
VX_EXPORT(FbxTimeSpan_UnionAssignment__SWIG_0, RVoid, a0->UnionAssignment(a1, a2), Span, CRef<FbxTimeSpan>, Int);
// The direction is fixed at forward; a host that works with backward spans should use the longer
// form.
VX_EXPORT(FbxTimeSpan_UnionAssignment__SWIG_1, RVoid, a0->UnionAssignment(a1, FBXKIT_TIME_FORWARD), Span, CRef<FbxTimeSpan>);
VX_EXPORT(FbxTimeSpan__equals, RBool, *a0 == a1, Span, CRef<FbxTimeSpan>);

VX_EXPORT(new_FbxTime, RCopy<FbxTime>, FbxTime());
VX_EXPORT(new_FbxTimeSpan__SWIG_0, RCopy<FbxTimeSpan>, FbxTimeSpan());
VX_EXPORT(new_FbxTimeSpan__SWIG_1, RCopy<FbxTimeSpan>, FbxTimeSpan(a0, a1), Time, Time);
// Releases a time the host owns, such as one from new_FbxTime or another export that returns
// RCopy<FbxTime>. Call it once per time, and not on a time that lies inside another object.
VX_EXPORT(delete_FbxTime, RVoid, delete a0, This<FbxTime>);
VX_EXPORT(delete_FbxTimeSpan, RVoid, delete a0, Span);
