// A length unit as centimetres per unit (the scale factor), with a
// multiplier on top.
#pragma once

class FbxSystemUnit {
public:
    explicit FbxSystemUnit(double pScaleFactor = 1.0, double pMultiplier = 1.0)
        : mScaleFactor(pScaleFactor), mMultiplier(pMultiplier) {}

    double GetScaleFactor() const { return mScaleFactor; }
    double GetMultiplier() const { return mMultiplier; }

    bool operator==(const FbxSystemUnit& pOther) const {
        return mScaleFactor == pOther.mScaleFactor && mMultiplier == pOther.mMultiplier;
    }
    bool operator!=(const FbxSystemUnit& pOther) const { return !(*this == pOther); }

private:
    double mScaleFactor;
    double mMultiplier;
};
