// Property blocks of FBX 6 objects and templates: "Properties60" (name,
// type, flags, values) or "Properties70" (with a label before the flags),
// one "Property" field per property.

#include <cstring>
#include <string>
#include <vector>

#include "fbxformat/common/FbxPropertyValueReading.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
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

// Walks the property entries of an FBX 6 object or template, finds or creates the matching
// property on the object or its node attribute, then sets its flags and reads its value. All
// reading shares the active container's cursor, so an entry's name, type, label and flags must be
// consumed in order before ReadPropertyValue takes what follows. ParseObjectProperties adds
// progress on top of ParsePropertiesBlock, which the definitions reader calls directly for
// templates. Blob values are gathered chunk by chunk and checked against their count before the
// property is touched.
void MatchFlag(FbxProperty& pProperty, Flags::EFlags pFlag, bool pValue) {
    if (pProperty.GetFlag(pFlag) != pValue) pProperty.ModifyFlag(pFlag, pValue);
}

// Falls back to the object itself when it is not a node or has no attribute yet, so a non-null
// object never yields null.
FbxObject* NodeAttributeOrNode(FbxObject* pObject) {
    auto* node = FbxCast<FbxNode>(pObject);
    FbxNodeAttribute* attribute = node ? node->GetNodeAttribute() : nullptr;
    return attribute ? static_cast<FbxObject*>(attribute) : pObject;
}

// The "BinaryData" chunks of the entered block until the count is held:
// each chunk's bytes, decoded from base64 in text files. False at a missing
// or empty chunk.
bool GatherChunks(FbxFieldContainer& c, size_t pTotal, std::vector<std::vector<unsigned char>>& pChunks,
                  size_t& pHeld) {
    const int count = c.CountFieldOccurrences("BinaryData");
    // Both loops stop once the count is reached, and the last chunk may overshoot it: with a count
    // of 10 and chunks of 6 and 6 bytes, pHeld ends at 12.
    for (int i = 0; i < count && pHeld < pTotal; ++i) {
        const FbxFieldReadScope field(c, "BinaryData");
        if (!field) break;
        const int values = c.GetValueCount();
        for (int v = 0; v < values && pHeld < pTotal; ++v) {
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
            // Null data, zero size and failed base64 decoding all leave the chunk empty and end
            // here.
            if (chunk.empty()) return false;
            pHeld += chunk.size();
            pChunks.push_back(std::move(chunk));
        }
    }
    // True does not mean the count was reached; the caller must still compare pHeld with it.
    return true;
}

}  // namespace

bool FbxReaderV6::ParseObjectProperties(FbxObject* pObject, bool pReadNodeAttributeProperties) {
    // ReadDocumentFrom clears mObjectsSectionDone just before the objects section and sets it
    // after, so progress advances only in between.
    if (mProgress && !mObjectsSectionDone) mProgress->Advance(1.0f, pObject ? pObject->GetName() : "");
    return ParsePropertiesBlock(pObject, pReadNodeAttributeProperties);
}

// False means that no property block field could be opened; a null object or a field without a
// block still returns true.
bool FbxReaderV6::ParsePropertiesBlock(FbxObject* pObject, bool pReadNodeAttributeProperties) {
    FbxFieldContainer& c = *Active();
    const bool labelled = c.FindField("Properties70");
    const FbxFieldReadScope field(c, labelled ? "Properties70" : "Properties60");
    if (!field) return false;
    if (!pObject) return true;
    const FbxBlockReadScope block(c);
    if (!block) return true;
    FbxManager& manager = GetManager();
    const int count = c.CountFieldOccurrences("Property");
    // Nothing returns from inside the loop, so the batch is closed at the end; an early return
    // added there would leave it open.
    pObject->RootProperty.BeginPropertyBatch();
    std::string name, type, label, flags;
    for (int i = 0; i < count; ++i) {
        const FbxFieldReadScope entry(c, "Property", i);
        if (!entry) continue;
        name = c.NextStringView();
        type = c.NextStringView();
        // The label must be consumed in the newer layout, or it would be taken for the flags.
        label = labelled ? c.NextStringView() : std::string_view();
        flags = c.NextStringView();
        const bool forAttribute = flags.find('N') != std::string::npos;
        if (forAttribute && !pReadNodeAttributeProperties) continue;
        FbxDataType dataType;
        if (!label.empty()) dataType = manager.LookupDataType(label.c_str());
        if (!dataType.Valid()) dataType = manager.LookupDataType(type.c_str());
        if (!dataType.Valid()) continue;
        FbxObject* owner = forAttribute ? NodeAttributeOrNode(pObject) : pObject;
        FbxProperty property = FbxFindPropertyByPath(*owner, name.c_str());
        // A node entry without 'N' may still name a property its attribute already has. Using that
        // one avoids a second property of the same name on the node; if neither has it, it is
        // created on the node.
        if (!property.IsValid() && !forAttribute && pObject->Is<FbxNode>()) {
            FbxObject* attributeOwner = NodeAttributeOrNode(pObject);
            property = FbxFindPropertyByPath(*attributeOwner, name.c_str());
            if (property.IsValid()) owner = attributeOwner;
        }
        if (!property.IsValid()) property = FbxCreatePropertyByPath(*owner, name.c_str(), dataType);
        if (!property.IsValid()) continue;
        const bool user = flags.find('U') != std::string::npos;
        // Flags are set both ways: "A+U" turns on animatable, animated and user-defined, and
        // clears hidden even if the property had it.
        MatchFlag(property, Flags::eAnimatable, flags.find('A') != std::string::npos);
        MatchFlag(property, Flags::eUserDefined, user);
        MatchFlag(property, Flags::eAnimated, flags.find('+') != std::string::npos);
        MatchFlag(property, Flags::eHidden, flags.find('H') != std::string::npos);
        const bool noValue = dataType.Is(FbxEventDT) || dataType.Is(FbxActionDT) || dataType.Is(FbxCompoundDT);
        if (!noValue) ReadPropertyValue(property, user);
    }
    pObject->RootProperty.EndPropertyBatch();
    return true;
}

void FbxReaderV6::ReadPropertyValue(FbxProperty& pProperty, bool pUserDefined) {
    if (pProperty.GetPropertyDataType().ToEnum() != eFbxBlob) {
        FbxReadPropertyValue(*Active(), pProperty, pUserDefined, kFbx6PropertyValues);
        return;
    }
    std::vector<unsigned char> bytes;
    // A failed blob leaves the property's earlier value in place, and the remaining entries are
    // still read.
    if (!ReadBlob(bytes)) return;
    const FbxBlob value(bytes.data(), static_cast<int>(bytes.size()));
    pProperty.Set(&value, eFbxBlob);
}

bool FbxReaderV6::ReadBlob(std::vector<unsigned char>& pBytes) {
    FbxFieldContainer& c = *Active();
    const int total = c.NextInt();
    // A count below one means no value and sets no error; stopping here also keeps a negative
    // count from becoming a huge size_t.
    if (total < 1) return false;
    std::vector<std::vector<unsigned char>> chunks;
    size_t held = 0;
    bool ok = true;
    {
        const FbxBlockReadScope block(c);
        if (!block) return false;
        ok = GatherChunks(c, static_cast<size_t>(total), chunks, held);
    }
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
        // Trims the last chunk: for a count of 10 and two chunks of 6, it takes 6, then 4. This
        // relies on pBytes being empty on entry, since its size is the running total.
        const size_t take = std::min(chunk.size(), static_cast<size_t>(total) - pBytes.size());
        pBytes.insert(pBytes.end(), chunk.begin(), chunk.begin() + static_cast<long>(take));
        if (pBytes.size() == static_cast<size_t>(total)) break;
    }
    return true;
}
