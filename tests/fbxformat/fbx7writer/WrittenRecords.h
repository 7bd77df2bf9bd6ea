// A written FBX 7 file as a tree of records read through the field
// container alone, so that tests see what the file states independently of
// the reader: each record with its name, its values as text and the records
// of its block (records of one name keep their order; names group).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "StatedFbx.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "kit/core/FbxStatus.h"

namespace written {

struct Record {
    std::string mName;
    std::vector<std::string> mValues;
    std::vector<Record> mChildren;

    // The first child of that name (and, when given, first value), or null.
    const Record* Child(const std::string& pName, const char* pFirstValue = nullptr) const {
        for (const Record& child : mChildren)
            if (child.mName == pName && (!pFirstValue || (!child.mValues.empty() && child.mValues[0] == pFirstValue)))
                return &child;
        return nullptr;
    }
    std::vector<const Record*> Children(const std::string& pName) const {
        std::vector<const Record*> found;
        for (const Record& child : mChildren)
            if (child.mName == pName) found.push_back(&child);
        return found;
    }
    std::string Value(size_t pIndex) const { return pIndex < mValues.size() ? mValues[pIndex] : std::string(); }
    // The names of the "P" records of its "Properties70" block.
    std::vector<std::string> PropertyNames() const {
        std::vector<std::string> names;
        if (const Record* block = Child("Properties70"))
            for (const Record* p : block->Children("P")) names.push_back(p->Value(0));
        return names;
    }
};

inline std::string NextValueText(FbxFieldContainer& c) {
    switch (c.PeekValueType()) {
        case 'L': return std::to_string(c.NextLong());
        case 'I': return std::to_string(c.NextInt());
        case 'Y': return std::to_string(c.NextShort());
        case 'Z': return std::to_string(c.NextByte());
        case 'C': return c.NextBool() ? "1" : "0";
        case 'D': return std::to_string(c.NextDouble());
        case 'F': return std::to_string(c.NextFloat());
        case 'R': {
            int size = 0;
            c.NextRawBytes(&size);
            return "raw " + std::to_string(size);
        }
        default: return c.NextString();
    }
}

inline void ReadFields(FbxFieldContainer& c, Record& pParent, int pDepth, const std::vector<std::string>& pNames);

inline void ReadBlock(FbxFieldContainer& c, Record& pParent, int pDepth) {
    const int names = c.GetFieldCount();
    std::vector<std::string> fieldNames;
    for (int i = 0; i < names; ++i) fieldNames.push_back(c.GetFieldName(i));
    ReadFields(c, pParent, pDepth, fieldNames);
}

inline void ReadFields(FbxFieldContainer& c, Record& pParent, int pDepth, const std::vector<std::string>& pNames) {
    for (const std::string& name : pNames) {
        while (c.FindField(name.c_str())) {
            Record record;
            record.mName = name;
            while (c.GetRemainingValueCount() > 0) record.mValues.push_back(NextValueText(c));
            if (pDepth < 64 && c.FieldHasBlock() && c.EnterBlock()) {
                ReadBlock(c, record, pDepth + 1);
                c.ExitBlock();
            }
            c.CloseField();
            pParent.mChildren.push_back(std::move(record));
        }
    }
}

// The top-level records of the file's main section.
inline Record ReadFile(const std::filesystem::path& pPath) {
    Record top;
    stated::WithOpenFbx7(pPath, [&](FbxFieldContainer& c, const FbxIOFileHeaderInfo&) {
        // The main section is read as it is asked for: by the section names.
        ReadFields(c, top, 0,
                   {"FBXHeaderExtension", "GlobalSettings", "Documents", "References", "Definitions", "Objects",
                    "Connections", "Takes"});
    });
    return top;
}

// The object record of that type whose name (second value) is "Prefix::Name".
inline const Record* Object(const Record& pFile, const std::string& pType, const std::string& pName) {
    const Record* objects = pFile.Child("Objects");
    if (!objects) return nullptr;
    for (const Record* record : objects->Children(pType))
        if (record->Value(1) == pName) return record;
    return nullptr;
}

}  // namespace written
