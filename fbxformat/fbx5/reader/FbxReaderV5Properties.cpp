// "Properties", "UserProperty" and "Connections" of FBX 5 files.

#include <cstring>
#include <limits>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/fbx5/reader/FbxReaderV5.h"
#include "fbxformat/fbx5/writer/FbxWriterV5.h"
#include "kit/core/FbxDataType.h"
#include "kit/core/FbxManager.h"
#include "kit/core/FbxPropertyTypes.h"
#include "kit/scene/FbxNode.h"

bool FbxReaderV5::ParseProperties(FbxObject& pObject) {
    FbxFieldContainer& c = *mActive;
    if (!c.FindField("Properties")) return true;
    if (!c.EnterBlock()) {
        c.CloseField();
        return true;
    }
    if (c.ReadIntField("Version", 0) >= 100) {
        FbxWriterV5::ForEachPlainProperty(pObject, [&c](FbxProperty& pProperty) {
            if (!c.FindField(pProperty.GetName())) return;
            switch (pProperty.GetPropertyDataType().GetType()) {
                case eFbxBool: pProperty.Set(c.NextBool()); break;
                case eFbxInt:
                case eFbxEnum: {
                    const int value = c.NextInt();
                    pProperty.Set(&value, eFbxInt);
                    break;
                }
                case eFbxFloat: pProperty.Set(c.NextFloat()); break;
                case eFbxDouble: pProperty.Set(c.NextDouble()); break;
                case eFbxDouble3:
                case eFbxDouble4:
                case eFbxDouble4x4: {
                    const EFbxType type = pProperty.GetPropertyDataType().GetType();
                    const int count = type == eFbxDouble3 ? 3 : type == eFbxDouble4 ? 4 : 16;
                    double values[16] = {};
                    c.NextDoubles(values, count);
                    pProperty.Set(static_cast<const void*>(values), type);
                    break;
                }
                case eFbxString: pProperty.Set(FbxString(c.NextString())); break;
                case eFbxTime: pProperty.Set(c.NextTime()); break;
                case eFbxDistance: {
                    const float value = c.NextFloat();
                    pProperty.Set(FbxDistance(value, c.NextString()));
                    break;
                }
                default: break;
            }
            c.CloseField();
        });
    }
    c.ExitBlock();
    c.CloseField();
    return true;
}

bool FbxReaderV5::ParseUserProperties(FbxNode& pNode) {
    FbxFieldContainer& c = *mActive;
    if (!c.IsOldLayout()) return true;
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    while (c.FindField("UserProperty")) {
        if (c.EnterBlock()) {
            FbxString name = c.ReadStringField("Name", "UserProp");
            const FbxString type = c.ReadStringField("Type", "");
            const FbxString label = c.ReadStringField("Label", "");
            // Only vectors keep their bare name; every other type is part
            // of the property's name.
            if (type.CompareNoCase("Vector") != 0) name = name + " (" + type + ")";
            const FbxDataType dataType = GetManager().LookupDataType(type);
            // A type the manager does not know makes no property.
            FbxProperty property =
                dataType.Valid() ? FbxProperty::Create(&pNode, dataType, name, label, true) : FbxProperty();
            if (property.IsValid()) {
                property.ModifyFlag(FbxPropertyFlags::eUserDefined, true);
                property.ModifyFlag(FbxPropertyFlags::eAnimatable, true);
                property.ModifyFlag(FbxPropertyFlags::eImported, true);
                const FbxDataType propertyType = property.GetPropertyDataType();
                const EFbxType valueType = propertyType.GetType();
                if (propertyType == FbxColor3DT || propertyType == FbxColor4DT) {
                    if (c.FindField("Value")) {
                        double colour[4] = {0, 0, 0, 1.0};
                        c.NextDoubles(colour, 3);
                        c.CloseField();
                        property.Set(static_cast<const void*>(colour), eFbxDouble4);
                    }
                } else if (valueType == eFbxBool) {
                    property.Set(c.ReadBoolField("Value", false));
                } else if (valueType == eFbxInt) {
                    property.Set(c.ReadIntField("Value", 0));
                } else if (valueType == eFbxFloat || valueType == eFbxDouble) {
                    const double value = c.ReadDoubleField("Value", 0);
                    property.Set(&value, eFbxDouble);
                } else if (valueType == eFbxDouble3 || valueType == eFbxDouble4) {
                    if (c.FindField("Value")) {
                        double values[3] = {};
                        c.NextDoubles(values, 3);
                        c.CloseField();
                        property.Set(static_cast<const void*>(values), eFbxDouble3);
                    }
                }
                property.SetLowerLimit(c.ReadDoubleField("Min", -kInfinity));
                property.SetUpperLimit(c.ReadDoubleField("Max", kInfinity));
            }
            c.ExitBlock();
        }
        c.CloseField();
    }
    return true;
}

bool FbxReaderV5::ParseConnectionsSection() {
    FbxFieldContainer& c = *mActive;
    if (!c.FindField("Connections")) return true;
    if (!c.EnterBlock()) {
        c.CloseField();
        return true;
    }
    auto lookUp = [this](const char* pFullName) -> FbxObject* {
        auto found = mObjectMap.find(pFullName ? pFullName : "");
        return found == mObjectMap.end() ? nullptr : found->second;
    };
    while (c.FindField("Connect")) {
        char kind[32] = {};
        std::strncpy(kind, c.NextString(), sizeof kind - 1);
        FbxObject* source = nullptr;
        FbxObject* destination = nullptr;
        FbxProperty sourceProperty, destinationProperty;
        if (std::strcmp(kind, "OO") == 0) {
            source = lookUp(c.NextString());
            destination = lookUp(c.NextString());
        } else if (std::strcmp(kind, "PO") == 0) {
            source = lookUp(c.NextString());
            const char* propertyName = c.NextString();
            if (source) {
                sourceProperty = source->RootProperty.FindChild(propertyName);
                if (!sourceProperty.IsValid()) source = nullptr;
            }
            destination = lookUp(c.NextString());
        } else if (std::strcmp(kind, "OP") == 0) {
            source = lookUp(c.NextString());
            destination = lookUp(c.NextString());
            const char* propertyName = c.NextString();
            if (destination) {
                destinationProperty = destination->RootProperty.FindChild(propertyName);
                if (!destinationProperty.IsValid()) destination = nullptr;
            }
        }
        if (source && destination) {
            if (sourceProperty.IsValid()) {
                if (!destination->RootProperty.IsConnectedSrcProperty(sourceProperty))
                    destination->RootProperty.ConnectSrcProperty(sourceProperty);
            } else if (destinationProperty.IsValid()) {
                if (!destinationProperty.IsConnectedSrcObject(source)) destinationProperty.ConnectSrcObject(source);
            } else if (!destination->RootProperty.IsConnectedSrcObject(source)) {
                destination->RootProperty.ConnectSrcObject(source);
            }
        }
        c.CloseField();
    }
    c.ExitBlock();
    c.CloseField();
    return true;
}
