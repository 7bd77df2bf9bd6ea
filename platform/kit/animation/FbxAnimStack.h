// Animation stacks (takes) and the layers they hold. A stack's members are
// its layers, in blending order; a layer's members are its curve nodes.
#pragma once

#include "kit/core/FbxCollection.h"
#include "kit/core/FbxProperty.h"
#include "kit/math/FbxTime.h"

class FbxAnimLayer;
class FbxTakeDescriptor;

class FbxAnimStack : public FbxCollection {
    FBXKIT_OBJECT_DECLARE(FbxAnimStack, FbxCollection)
public:
    FbxPropertyString Description;
    // The span the stack plays, and the span it was made from.
    FbxPropertyT<FbxTime> LocalStart;
    FbxPropertyT<FbxTime> LocalStop;
    FbxPropertyT<FbxTime> ReferenceStart;
    FbxPropertyT<FbxTime> ReferenceStop;

    FbxTimeSpan GetLocalTimeSpan() const;
    void SetLocalTimeSpan(const FbxTimeSpan& pTimeSpan);
    FbxTimeSpan GetReferenceTimeSpan() const;
    void SetReferenceTimeSpan(const FbxTimeSpan& pTimeSpan);

    // The description and both spans of the take.
    void ResetFromTakeDescriptor(const FbxTakeDescriptor& pTake);

    int GetLayerCount() const;
    FbxAnimLayer* GetLayer(int pIndex) const;
};

class FbxAnimLayer : public FbxCollection {
    FBXKIT_OBJECT_DECLARE(FbxAnimLayer, FbxCollection)
public:
    enum EBlendMode { eBlendAdditive = 0, eBlendOverride = 1, eBlendOverridePassthrough = 2 };
    enum ERotationAccumulationMode { eRotationByLayer = 0, eRotationByChannel = 1 };
    enum EScaleAccumulationMode { eScaleMultiply = 0, eScaleAdditive = 1 };

    FbxPropertyDouble Weight;  // percent
    FbxPropertyBool Mute;
    FbxPropertyBool Solo;
    FbxPropertyBool Lock;
    FbxPropertyDouble3 Color;
    FbxPropertyT<EBlendMode> BlendMode;
    FbxPropertyT<ERotationAccumulationMode> RotationAccumulationMode;
    FbxPropertyT<EScaleAccumulationMode> ScaleAccumulationMode;
};

class FbxScene;
// The stack that animates a scene now: the one the scene names current, or
// its first stack while it names none.
FbxAnimStack* FbxGetCurrentAnimStack(const FbxScene* pScene);
