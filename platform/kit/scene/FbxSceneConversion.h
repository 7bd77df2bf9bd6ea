// Helpers the axis and unit conversions share: walking a scene's nodes and
// rewriting a three-component property together with its curves.
#pragma once

#include <functional>

#include "kit/scene/FbxNode.h"

namespace fbxkit::conversion {

// Every node below the root, parents before children.
void ForEachNode(FbxNode* pRoot, const std::function<void(FbxNode&)>& pVisit);

// An axis-aligned change of coordinates: component k of a vector moves to
// component mAxis[k], multiplied by mSign[k].
struct SignedPermutation {
    int mAxis[3] = {0, 1, 2};
    double mSign[3] = {1, 1, 1};
    FbxDouble3 Apply(const FbxDouble3& pValue) const;
};

// Rewrites the property's value and the curves of every curve node on it:
// channel k becomes channel mAxis[k], scaled by pScale[k] (defaults to the
// permutation's signs) and shifted by pOffset.
void RemapVector(FbxPropertyT<FbxDouble3>& pProperty, const SignedPermutation& pMap, const FbxDouble3& pScale,
                 const FbxDouble3& pOffset);
// Multiplies a double property and its curves by pFactor.
void ScaleScalar(FbxPropertyT<FbxDouble>& pProperty, double pFactor);

}  // namespace fbxkit::conversion
