// Progress of one import or export: readers and writers advance it step by
// step; each step reaches the caller's function, whose false answer cancels
// the operation.
#pragma once

// Percentage from 0 to 100 and the text of the current step; false asks the
// reader or writer to stop.
using FbxProgressCallback = bool (*)(void* pArgs, float pPercentage, const char* pStatus);

class FbxProgressTracker {
public:
    void SetCallback(FbxProgressCallback pCallback, void* pArgs) {
        mCallback = pCallback;
        mArgs = pArgs;
    }
    // Ready for a new operation: nothing done, no total, not cancelled.
    void Reset();

    // The number of steps the whole operation takes; 0 when unknown.
    void SetTotal(float pTotal) { mTotal = pTotal > 0.0f ? pTotal : 0.0f; }
    float GetTotal() const { return mTotal; }
    float GetDone() const { return mDone; }
    float GetPercentage() const;

    // One step further; reports to the callback unless already cancelled.
    void Advance(float pStep, const char* pStatus);
    // The operation ended: reports 100 percent unless cancelled.
    void Complete(const char* pStatus);

    void Cancel() { mCanceled = true; }
    bool IsCanceled() const { return mCanceled; }

private:
    void Report(float pPercentage, const char* pStatus);

    FbxProgressCallback mCallback = nullptr;
    void* mArgs = nullptr;
    float mTotal = 0.0f;
    float mDone = 0.0f;
    bool mCanceled = false;
};
