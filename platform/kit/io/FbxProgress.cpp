#include "kit/io/FbxProgress.h"

#include <algorithm>

void FbxProgressTracker::Reset() {
    mTotal = 0.0f;
    mDone = 0.0f;
    mCanceled = false;
}

float FbxProgressTracker::GetPercentage() const {
    if (mTotal <= 0.0f) return 0.0f;
    return std::clamp(mDone * 100.0f / mTotal, 0.0f, 100.0f);
}

void FbxProgressTracker::Advance(float pStep, const char* pStatus) {
    if (mCanceled) return;
    mDone += pStep;
    Report(GetPercentage(), pStatus);
}

void FbxProgressTracker::Complete(const char* pStatus) {
    if (mCanceled) return;
    mDone = std::max(mDone, mTotal);
    Report(100.0f, pStatus);
}

void FbxProgressTracker::Report(float pPercentage, const char* pStatus) {
    // The callback may throw (an unconnected host director); the tracker
    // stays consistent because nothing follows the call.
    if (mCallback && !mCallback(mArgs, pPercentage, pStatus ? pStatus : "")) mCanceled = true;
}
