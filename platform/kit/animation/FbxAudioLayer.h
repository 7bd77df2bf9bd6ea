// A layer of audio clips on the timeline: a collection of the clips it
// plays, with the layer's own mix properties.
#pragma once

#include "kit/core/FbxCollection.h"

class FbxAudioLayer : public FbxCollection {
    FBXKIT_OBJECT_DECLARE(FbxAudioLayer, FbxCollection)
};
