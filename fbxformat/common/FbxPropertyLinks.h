// A property's object links, taken aside and put back: what the writers'
// scene preparations use to change a scene for a write and undo it after.
#pragma once

#include <vector>

#include "kit/core/FbxProperty.h"

class FbxObject;

// The objects linked into the property, in order.
inline std::vector<FbxObject*> FbxSourceObjectsOf(const FbxProperty& pProperty) {
    std::vector<FbxObject*> sources;
    for (int i = 0; i < pProperty.GetSrcObjectCount(); ++i) sources.push_back(pProperty.GetSrcObject(i));
    return sources;
}

// The objects the property is linked into, in order.
inline std::vector<FbxObject*> FbxDestinationObjectsOf(const FbxProperty& pProperty) {
    std::vector<FbxObject*> destinations;
    for (int i = 0; i < pProperty.GetDstObjectCount(); ++i) destinations.push_back(pProperty.GetDstObject(i));
    return destinations;
}

// Puts a property's object links back as they were.
inline void FbxRelinkObjects(const FbxProperty& pProperty, const std::vector<FbxObject*>& pSources,
                             const std::vector<FbxObject*>& pDestinations) {
    pProperty.DisconnectAllSrcObject();
    pProperty.DisconnectAllDstObject();
    for (FbxObject* source : pSources) pProperty.ConnectSrcObject(source);
    for (FbxObject* destination : pDestinations) pProperty.ConnectDstObject(destination);
}
