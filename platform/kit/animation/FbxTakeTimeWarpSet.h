// The time-warp curves of one take: curves by the id under which the take's
// channels refer to them, in id order.
#pragma once

#include <map>

#include "kit/core/FbxAlloc.h"

class FbxAnimCurve;

class FbxTakeTimeWarpSet {
    FBXKIT_ALLOCATED_CLASS
public:
    using Map = std::map<int, FbxAnimCurve*>;

    // A second curve under an id replaces the first.
    void Add(int pId, FbxAnimCurve* pCurve) { mWarps[pId] = pCurve; }
    FbxAnimCurve* Find(int pId) const {
        const auto found = mWarps.find(pId);
        return found == mWarps.end() ? nullptr : found->second;
    }
    // The id of a curve of the set, 0 when it holds none such.
    int FindId(const FbxAnimCurve* pCurve) const {
        for (const auto& [id, curve] : mWarps)
            if (curve == pCurve) return id;
        return 0;
    }
    // A curve destroyed elsewhere leaves the set.
    void Forget(const FbxAnimCurve* pCurve) {
        for (auto it = mWarps.begin(); it != mWarps.end();)
            it = it->second == pCurve ? mWarps.erase(it) : std::next(it);
    }
    int GetCount() const { return static_cast<int>(mWarps.size()); }
    bool IsEmpty() const { return mWarps.empty(); }
    Map::const_iterator begin() const { return mWarps.begin(); }
    Map::const_iterator end() const { return mWarps.end(); }

private:
    Map mWarps;
};
