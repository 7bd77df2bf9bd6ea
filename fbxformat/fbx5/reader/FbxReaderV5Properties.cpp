// "Properties", "UserProperty" and "Connections" of FBX 5 files.

#include <cstring>
#include <limits>

#include "fbxformat/common/FbxPropertyValueReading.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/fbx5/reader/FbxReaderV5.h"
#include "fbxformat/fbx5/writer/FbxWriterV5.h"
#include "kit/core/FbxDataType.h"
#include "kit/core/FbxManager.h"
#include "kit/core/FbxPropertyTypes.h"
#include "kit/scene/FbxNode.h"

namespace {

// The "Value" of a user property in the form its type has in these blocks:
// colours and vectors as three doubles, numbers alone.
void ReadUserPropertyValue(FbxFieldContainer& c, FbxProperty& pProperty) {
    // The colour test comes first because colours also have a vector value type. Tested after the
    // vectors, a colour would be set from three doubles and its alpha would not be given. Types
    // matched by no branch keep the value the property was created with.
    const FbxDataType propertyType = pProperty.GetPropertyDataType();
    const EFbxType valueType = propertyType.GetType();
    if (propertyType == FbxColor3DT || propertyType == FbxColor4DT) {
        if (const FbxFieldReadScope value{c, "Value"}) {
            // The file gives no alpha, so the fourth entry starts at 1: a Value of 0.2, 0.4, 0.6
            // is set as 0.2, 0.4, 0.6, 1.0.
            double colour[4] = {0, 0, 0, 1.0};
            c.NextDoubles(colour, 3);
            pProperty.Set(static_cast<const void*>(colour), eFbxDouble4);
        }
    } else if (valueType == eFbxBool) {
        pProperty.Set(c.ReadBoolField("Value", false));
    } else if (valueType == eFbxInt) {
        pProperty.Set(c.ReadIntField("Value", 0));
    } else if (valueType == eFbxFloat || valueType == eFbxDouble) {
        // Float properties are also read as a double, and the type passed to Set must describe
        // this buffer, not the property. A missing Value sets 0 here, while colours and vectors
        // are left untouched without one.
        const double value = c.ReadDoubleField("Value", 0);
        pProperty.Set(&value, eFbxDouble);
    } else if (valueType == eFbxDouble3 || valueType == eFbxDouble4) {
        if (const FbxFieldReadScope value{c, "Value"}) {
            double values[3] = {};
            c.NextDoubles(values, 3);
            // Four-component properties take this path too. The array holds three doubles, so the
            // type passed has to stay eFbxDouble3, or Set would read past its end.
            pProperty.Set(static_cast<const void*>(values), eFbxDouble3);
        }
    }
}

}  // namespace

// Goes through the properties the object already has and looks up a field by the name of each. A
// name in the file that the object lacks is therefore ignored, and a property without a field
// keeps its default. The object must have its properties before this is called.
bool FbxReaderV5::ParseProperties(FbxObject& pObject) {
    FbxFieldContainer& c = *mActive;
    const FbxFieldReadScope field(c, "Properties");
    if (!field) return true;
    const FbxBlockReadScope block(c);
    // A block without a Version reads as 0 and is skipped like one below 100, which still counts
    // as success.
    if (!block || c.ReadIntField("Version", 0) < 100) return true;
    FbxWriterV5::ForEachPlainProperty(pObject, [&c](FbxProperty& pProperty) {
        const FbxFieldReadScope value(c, pProperty.GetName());
        if (value) FbxReadPropertyValue(c, pProperty, false, kFbx5PropertyValues);
    });
    return true;
}

// Turns the UserProperty fields of a model in the old layout into properties of its node; in the
// other layout it does nothing. Each pass opens the next field of that name, and the loop ends
// when none is left.
bool FbxReaderV5::ParseUserProperties(FbxNode& pNode) {
    FbxFieldContainer& c = *mActive;
    if (!c.IsOldLayout()) return true;
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    for (;;) {
        const FbxFieldReadScope field(c, "UserProperty");
        if (!field) break;
        if (const FbxBlockReadScope block{c}) {
            // With Name Weight and Type Number the property is called "Weight (Number)"; with Name
            // Offset and Type Vector it stays "Offset". The type is compared without regard to
            // case.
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
                ReadUserPropertyValue(c, property);
                // A missing limit becomes infinite, which leaves that side of the range open.
                property.SetLowerLimit(c.ReadDoubleField("Min", -kInfinity));
                property.SetUpperLimit(c.ReadDoubleField("Max", kInfinity));
            }
        }
    }
    return true;
}

// Links objects through the map filled while they were read, so it must run after the objects
// section and after the root node is entered as Model::Scene. A link whose ends cannot both be
// found is dropped without an error.
bool FbxReaderV5::ParseConnectionsSection() {
    FbxFieldContainer& c = *mActive;
    const FbxFieldReadScope section(c, "Connections");
    if (!section) return true;
    const FbxBlockReadScope block(c);
    if (!block) return true;
    auto lookUp = [this](const char* pFullName) -> FbxObject* {
        auto found = mObjectMap.find(pFullName ? pFullName : "");
        return found == mObjectMap.end() ? nullptr : found->second;
    };
    for (;;) {
        const FbxFieldReadScope link(c, "Connect");
        if (!link) break;
        // The last byte is never written and stays zero, so the word always ends. One longer than
        // 31 characters is cut and matches none of the kinds below.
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
            // The property name is taken even when the source is unknown. Otherwise the next call
            // would return it in place of the destination's name.
            const char* propertyName = c.NextString();
            if (source) {
                sourceProperty = source->RootProperty.FindChild(propertyName);
                // Clearing the source drops the whole link. If it were kept, the test further down
                // would see no valid property and join the two objects instead.
                if (!sourceProperty.IsValid()) source = nullptr;
            }
            destination = lookUp(c.NextString());
        } else if (std::strcmp(kind, "OP") == 0) {
            source = lookUp(c.NextString());
            destination = lookUp(c.NextString());
            // Here the property belongs to the destination and comes last, while in a PO link it
            // belongs to the source and comes second.
            const char* propertyName = c.NextString();
            if (destination) {
                destinationProperty = destination->RootProperty.FindChild(propertyName);
                if (!destinationProperty.IsValid()) destination = nullptr;
            }
        }
        // An unknown kind leaves both pointers null and ends here. For the others, the property
        // that is valid decides the form of the link, and a link that already exists is not made
        // twice.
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
    }
    return true;
}
