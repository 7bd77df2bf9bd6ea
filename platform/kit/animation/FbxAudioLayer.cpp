/*
 * Constructs an audio layer by handing manager and name to FbxCollection.
 */
#include "kit/animation/FbxAudioLayer.h"

FBXKIT_OBJECT_IMPLEMENT(FbxAudioLayer, "AudioLayer", nullptr, "AudioLayer::")

FbxAudioLayer::FbxAudioLayer(FbxManager& pManager, const char* pName) : FbxCollection(pManager, pName) {}
