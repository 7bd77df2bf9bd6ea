// "Properties" and "UserProperty" blocks of FBX 5 model blocks, and two
// small list helpers of the media and shape writers.

#include <limits>

#include "fbxformat/common/FbxPropertyValueReading.h"
#include "fbxformat/common/FbxPropertyValueWriting.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/fbx5/writer/FbxWriterV5.h"
#include "kit/core/FbxDataType.h"
#include "kit/core/FbxPropertyTypes.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxNodeAttribute.h"

void FbxWriterV5::ForEachPlainProperty(FbxObject& pObject, const std::function<void(FbxProperty&)>& pVisit) {
    // The object's own properties, then those of its node attribute, which
    // share the block.
    FbxObject* attribute = pObject.RootProperty.GetSrcObject<FbxNodeAttribute>(0);
    for (FbxObject* owner : {&pObject, attribute}) {
        if (!owner || (owner == attribute && attribute == &pObject)) continue;
        for (FbxProperty p = owner->RootProperty.FirstInTree(); p.IsValid(); p = p.NextInTree())
            if (!p.GetFlag(FbxPropertyFlags::eAnimatable)) pVisit(p);
    }
}

bool FbxWriterV5::EmitProperties(FbxObject& pObject) {
    FbxFieldContainer& c = *mActive;
    const FbxFieldWriteScope field(c, "Properties");
    const FbxBlockWriteScope block(c);
    c.WriteIntField("Version", 100);
    ForEachPlainProperty(pObject, [&c](FbxProperty& pProperty) {
        const FbxFieldWriteScope value(c, pProperty.GetName());
        // Other kinds are written without a value.
        if (FbxIsPlainValueKind(pProperty.GetPropertyDataType().GetType())) FbxPutPropertyValue(c, pProperty);
    });
    return true;
}

void FbxWriterV5::EmitUserProperties(FbxNode& pNode) {
    FbxFieldContainer& c = *mActive;
    for (FbxProperty p = pNode.RootProperty.FirstInTree(); p.IsValid(); p = p.NextInTree()) {
        if (!p.GetFlag(FbxPropertyFlags::eUserDefined)) continue;
        const FbxFieldWriteScope field(c, "UserProperty");
        const FbxBlockWriteScope block(c);
        FbxString name = p.GetName();
        StripTypeSuffix(name);
        c.WriteStringField("Name", name);
        c.WriteStringField("Type", p.GetPropertyDataType().GetName());
        c.WriteStringField("Label", p.GetLabel(true));
        EmitUserPropertyValue(p);
        // A property without a limit answers 0 for it: only the limits it
        // has are written, so that none is read back as 0.
        constexpr double kInfinity = std::numeric_limits<double>::infinity();
        if (p.HasLowerLimit() && p.GetLowerLimit() > -kInfinity) c.WriteDoubleField("Min", p.GetLowerLimit());
        if (p.HasUpperLimit() && p.GetUpperLimit() < kInfinity) c.WriteDoubleField("Max", p.GetUpperLimit());
    }
}

// The value in the form the reader takes it back: without it a user
// property would come back holding 0.
void FbxWriterV5::EmitUserPropertyValue(FbxProperty& pProperty) {
    FbxFieldContainer& c = *mActive;
    const FbxDataType type = pProperty.GetPropertyDataType();
    switch (type.GetType()) {
        case eFbxBool: c.WriteBoolField("Value", pProperty.Get<bool>()); break;
        case eFbxInt:
        case eFbxEnum: {
            int value = 0;
            pProperty.Get(&value, eFbxInt);
            c.WriteIntField("Value", value);
            break;
        }
        case eFbxFloat:
        case eFbxDouble: {
            double value = 0;
            pProperty.Get(&value, eFbxDouble);
            c.WriteDoubleField("Value", value);
            break;
        }
        case eFbxDouble3:
        case eFbxDouble4: {
            // Colours and vectors alike keep their first three components.
            double values[4] = {};
            pProperty.Get(values, type.GetType());
            const FbxFieldWriteScope field(c, "Value");
            c.PutDoubles(values, 3);
            break;
        }
        default: break;  // the reader takes no value of other types
    }
}

int FbxWriterV5::FindNameIndex(const FbxArray<FbxString>& pNames, const char* pName) {
    for (int i = 0; i < pNames.GetCount(); ++i)
        if (pNames[i].Compare(pName ? pName : "") == 0) return i;
    return -1;
}

void FbxWriterV5::CollectChangedPoints(const FbxArray<FbxVector4>& pPointsA, const FbxArray<FbxVector4>& pPointsB,
                                       FbxArray<int>& pIndices) {
    // Points past the end of the shorter list have nothing to differ from.
    const int count = pPointsA.GetCount() < pPointsB.GetCount() ? pPointsA.GetCount() : pPointsB.GetCount();
    for (int i = 0; i < count; ++i) {
        const FbxVector4& a = pPointsA[i];
        const FbxVector4& b = pPointsB[i];
        // A comparison with a NaN counts as a change.
        if (!(a[0] == b[0]) || !(a[1] == b[1]) || !(a[2] == b[2])) pIndices.Add(i);
    }
}
