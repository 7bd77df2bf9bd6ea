// Property blocks of FBX 6 objects and templates: "Properties60" (name,
// type, flags, values) or "Properties70" (with a label before the flags),
// one "Property" field per property.

#include <cstring>
#include <string>
#include <vector>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/fbx6/reader/FbxReaderV6.h"
#include "kit/core/FbxManager.h"
#include "kit/core/FbxObject.h"
#include "kit/core/FbxStatus.h"
#include "kit/io/FbxBase64.h"
#include "kit/io/FbxProgress.h"
#include "kit/math/FbxTime.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxNodeAttribute.h"

namespace {

using Flags = FbxPropertyFlags;

void MatchFlag(FbxProperty& pProperty, Flags::EFlags pFlag, bool pValue) {
    if (pProperty.GetFlag(pFlag) != pValue) pProperty.ModifyFlag(pFlag, pValue);
}

FbxObject* NodeAttributeOrNode(FbxObject* pObject) {
    auto* node = FbxCast<FbxNode>(pObject);
    FbxNodeAttribute* attribute = node ? node->GetNodeAttribute() : nullptr;
    return attribute ? static_cast<FbxObject*>(attribute) : pObject;
}

FbxProperty CreateProperty(FbxObject& pOwner, const char* pName, const FbxDataType& pType) {
    FbxProperty property;
    const char* bar = std::strrchr(pName, '|');
    if (bar) {
        const std::string parentPath(pName, static_cast<size_t>(bar - pName));
        const FbxProperty parent = FbxReaderV6::FindPropertyByPath(pOwner, parentPath.c_str());
        if (parent.IsValid()) property = FbxProperty::Create(parent, pType, bar + 1, "", false);
    }
    // Without its parent, a compound name stays one property of that name.
    if (!property.IsValid()) property = FbxProperty::Create(&pOwner, pType, pName, "", false);
    if (property.IsValid()) property.ModifyFlag(Flags::eImported, true);
    return property;
}

}  // namespace

FbxProperty FbxReaderV6::FindPropertyByPath(const FbxObject& pObject, const char* pPath) {
    if (!pPath) return FbxProperty();
    const FbxProperty property = pObject.RootProperty.FindDescendantByPath(pPath, true, "|");
    if (property.IsValid() || !std::strchr(pPath, '|')) return property;
    return pObject.RootProperty.FindChild(pPath, true);
}

bool FbxReaderV6::ParseObjectProperties(FbxObject* pObject, bool pReadNodeAttributeProperties) {
    if (mProgress && !mObjectsSectionDone) mProgress->Advance(1.0f, pObject ? pObject->GetName() : "");
    return ParsePropertiesBlock(pObject, pReadNodeAttributeProperties);
}

bool FbxReaderV6::ParsePropertiesBlock(FbxObject* pObject, bool pReadNodeAttributeProperties) {
    FbxFieldContainer& c = *Active();
    bool labelled = true;
    if (!c.FindField("Properties70")) {
        if (!c.FindField("Properties60")) return false;
        labelled = false;
    }
    if (!pObject || !c.EnterBlock()) {
        c.CloseField();
        return true;
    }
    FbxManager& manager = GetManager();
    const int count = c.CountFieldOccurrences("Property");
    pObject->RootProperty.BeginPropertyBatch();
    std::string name, type, label, flags;
    for (int i = 0; i < count; ++i) {
        if (!c.FindFieldOccurrence("Property", i)) continue;
        name = c.NextStringView();
        type = c.NextStringView();
        label = labelled ? c.NextStringView() : std::string_view();
        flags = c.NextStringView();
        const bool forAttribute = flags.find('N') != std::string::npos;
        if (forAttribute && !pReadNodeAttributeProperties) {
            c.CloseField();
            continue;
        }
        FbxDataType dataType;
        if (!label.empty()) dataType = manager.LookupDataType(label.c_str());
        if (!dataType.Valid()) dataType = manager.LookupDataType(type.c_str());
        if (!dataType.Valid()) {
            c.CloseField();
            continue;
        }
        FbxObject* owner = forAttribute ? NodeAttributeOrNode(pObject) : pObject;
        FbxProperty property = FindPropertyByPath(*owner, name.c_str());
        if (!property.IsValid() && !forAttribute && pObject->Is<FbxNode>()) {
            FbxObject* attributeOwner = NodeAttributeOrNode(pObject);
            property = FindPropertyByPath(*attributeOwner, name.c_str());
            if (property.IsValid()) owner = attributeOwner;
        }
        if (!property.IsValid()) property = CreateProperty(*owner, name.c_str(), dataType);
        if (property.IsValid()) {
            const bool user = flags.find('U') != std::string::npos;
            MatchFlag(property, Flags::eAnimatable, flags.find('A') != std::string::npos);
            MatchFlag(property, Flags::eUserDefined, user);
            MatchFlag(property, Flags::eAnimated, flags.find('+') != std::string::npos);
            MatchFlag(property, Flags::eHidden, flags.find('H') != std::string::npos);
            const bool noValue = dataType.Is(FbxEventDT) || dataType.Is(FbxActionDT) || dataType.Is(FbxCompoundDT);
            if (!noValue) ReadPropertyValue(property, user);
        }
        c.CloseField();
    }
    pObject->RootProperty.EndPropertyBatch();
    c.ExitBlock();
    c.CloseField();
    return true;
}

void FbxReaderV6::ReadPropertyValue(FbxProperty& pProperty, bool pUserDefined) {
    FbxFieldContainer& c = *Active();
    const EFbxType code = pProperty.GetPropertyDataType().ToEnum();
    // Limits stand only in entries that carry them: the writer leaves them
    // out for user properties that are not animatable, and such a property
    // keeps the limits it has.
    const auto limitsPresent = [&] { return pUserDefined && c.GetRemainingValueCount() >= 2; };
    const auto setLimits = [&](double pLower, double pUpper) {
        pProperty.SetLowerLimit(pLower);
        pProperty.SetUpperLimit(pUpper);
    };
    // One value of the type, stored, and for user properties its limits.
    const auto scalar = [&](auto pTake) {
        const auto value = pTake();
        pProperty.Set(&value, code);
        if (limitsPresent()) {
            const double lower = static_cast<double>(pTake());
            setLimits(lower, static_cast<double>(pTake()));
        }
    };
    switch (code) {
        case eFbxChar: scalar([&] { return c.NextByte(); }); break;
        case eFbxUChar: scalar([&] { return c.NextUByte(); }); break;
        case eFbxShort: scalar([&] { return c.NextShort(); }); break;
        case eFbxUShort: scalar([&] { return c.NextUShort(); }); break;
        case eFbxUInt: scalar([&] { return c.NextUInt(); }); break;
        case eFbxLongLong: scalar([&] { return c.NextLong(); }); break;
        case eFbxULongLong: scalar([&] { return c.NextULong(); }); break;
        case eFbxInt: scalar([&] { return c.NextInt(); }); break;
        case eFbxFloat: scalar([&] { return c.NextFloat(); }); break;
        case eFbxDouble: scalar([&] { return c.NextDouble(); }); break;
        case eFbxBool: {
            const bool value = c.NextBool();
            pProperty.Set(&value, code);
            if (limitsPresent()) {
                const double lower = c.NextBool() ? 1.0 : 0.0;
                setLimits(lower, c.NextBool() ? 1.0 : 0.0);
            }
            break;
        }
        case eFbxHalfFloat: {
            const FbxHalfFloat value(c.NextFloat());
            pProperty.Set(&value, code);
            if (limitsPresent()) {
                const double lower = c.NextFloat();
                setLimits(lower, c.NextFloat());
            }
            break;
        }
        case eFbxDouble2:
        case eFbxDouble3:
        case eFbxDouble4:
        case eFbxDouble4x4: {
            double values[16] = {};
            c.NextDoubles(values, FbxDoubleCountOf(code));
            pProperty.Set(static_cast<const void*>(values), code);
            break;
        }
        case eFbxEnum:
        case eFbxEnumM: {
            const int index = c.NextInt();
            pProperty.Set(&index, eFbxInt);
            if (pUserDefined && c.GetRemainingValueCount() >= 1) {
                const std::string items = c.NextString();
                size_t start = 0;
                while (start < items.size()) {
                    size_t end = items.find('~', start);
                    if (end == std::string::npos) end = items.size();
                    pProperty.AppendEnumItem(items.substr(start, end - start).c_str());
                    start = end + 1;
                }
                pProperty.Set(&index, eFbxInt);
            }
            break;
        }
        case eFbxString: {
            const FbxString value(c.NextString());
            pProperty.Set(&value, code);
            break;
        }
        case eFbxTime: {
            const FbxTime value = c.NextTime();
            pProperty.Set(&value, code);
            break;
        }
        case eFbxBlob: {
            std::vector<unsigned char> bytes;
            if (ReadBlob(bytes)) {
                const FbxBlob value(bytes.data(), static_cast<int>(bytes.size()));
                pProperty.Set(&value, code);
            }
            break;
        }
        case eFbxDistance: {
            const float value = c.NextFloat();
            const FbxDistance distance(value, c.NextString());
            pProperty.Set(&distance, code);
            break;
        }
        case eFbxDateTime: {
            FbxDateTime value;
            const char* text = c.NextString();
            if (text && *text && value.ParseText(text)) pProperty.Set(&value, code);
            break;
        }
        default:
            break;
    }
}

bool FbxReaderV6::ReadBlob(std::vector<unsigned char>& pBytes) {
    FbxFieldContainer& c = *Active();
    const int total = c.NextInt();
    if (total < 1 || !c.EnterBlock()) return false;
    // Each chunk once: its bytes, decoded from base64 in text files.
    std::vector<std::vector<unsigned char>> chunks;
    size_t held = 0;
    bool ok = true;
    const int count = c.CountFieldOccurrences("BinaryData");
    for (int i = 0; i < count && ok && held < static_cast<size_t>(total); ++i) {
        if (!c.FindField("BinaryData")) break;
        const int values = c.GetValueCount();
        for (int v = 0; v < values && held < static_cast<size_t>(total); ++v) {
            std::vector<unsigned char> chunk;
            if (c.IsBinary()) {
                int size = 0;
                const auto* data = static_cast<const unsigned char*>(c.NextRawBytes(&size));
                if (data && size > 0) chunk.assign(data, data + size);
            } else {
                const char* text = c.NextString();
                std::vector<uint8_t> decoded;
                if (text && FbxBase64Decode(text, std::strlen(text), decoded)) chunk.assign(decoded.begin(), decoded.end());
            }
            if (chunk.empty()) {
                ok = false;
                break;
            }
            held += chunk.size();
            chunks.push_back(std::move(chunk));
        }
        c.CloseField();
    }
    c.ExitBlock();
    // The count is weighed against the bytes the chunks hold before the
    // value is made: a count the chunks do not fill is a broken blob, never
    // an allocation of whatever size the file names.
    if (ok && held < static_cast<size_t>(total)) ok = false;
    if (!ok) {
        GetStatus().SetCode(FbxStatus::eFailure, "Error decoding binary data chunk. The file may be corrupted.");
        return false;
    }
    pBytes.reserve(static_cast<size_t>(total));
    for (const auto& chunk : chunks) {
        const size_t take = std::min(chunk.size(), static_cast<size_t>(total) - pBytes.size());
        pBytes.insert(pBytes.end(), chunk.begin(), chunk.begin() + static_cast<long>(take));
        if (pBytes.size() == static_cast<size_t>(total)) break;
    }
    return true;
}
