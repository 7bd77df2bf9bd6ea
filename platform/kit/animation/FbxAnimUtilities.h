// Operations over a whole object's animation.
#pragma once

class FbxAnimLayer;
class FbxObject;

class FbxAnimUtilities {
public:
    // Bakes the animation the object's properties get from every layer of
    // pLayer's stack into pLayer: each animated channel gets a key at every
    // time where a layer has one, holding the blended value, and the
    // property's curve nodes in the other layers are removed. Time-warp
    // curves connected to curve nodes stay as they are. False without a
    // layer in a stack.
    static bool MergeLayerAndTimeWarp(FbxObject* pObject, FbxAnimLayer* pLayer);
};
