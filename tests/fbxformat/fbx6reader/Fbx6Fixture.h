// Small FBX 6 files for the reader tests, written field by field through
// the container: definitions, objects with "Properties60" blocks and
// connections by full name.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "../fbx7reader/ReaderTestSupport.h"
#include "kit/core/FbxObject.h"
#include "kit/scene/FbxScene.h"

namespace fixture6 {

constexpr readertest::FileForm kBinary{true, false, 6100};
constexpr readertest::FileForm kAscii{false, false, 6100};

using Body = std::function<void(FbxFieldContainer&)>;

// "Definitions" naming the types, in order, each with a count of 1.
inline void Definitions(FbxFieldContainer& c, const std::vector<std::string>& pTypes) {
    readertest::StartBlockField(c, "Definitions");
    c.WriteIntField("Version", 100);
    for (const std::string& type : pTypes) {
        c.StartField("ObjectType");
        c.PutString(type.c_str());
        c.StartBlock();
        c.WriteIntField("Count", 1);
        c.FinishBlock();
        c.FinishField();
    }
    readertest::EndBlockField(c);
}

// A "Property" entry of texts and then the values the caller puts.
inline void StartProperty(FbxFieldContainer& c, const char* pName, const char* pType, const char* pFlags) {
    c.StartField("Property");
    c.PutString(pName);
    c.PutString(pType);
    c.PutString(pFlags);
}

// An object field with its block: pFill writes the block's fields.
inline void Object(FbxFieldContainer& c, const char* pType, const char* pFullName, const char* pSubType,
                   const Body& pFill = {}) {
    c.StartField(pType);
    c.PutString(pFullName);
    c.PutString(pSubType);
    c.StartBlock();
    if (pFill) pFill(c);
    c.FinishBlock();
    c.FinishField();
}

inline void Properties(FbxFieldContainer& c, const Body& pEntries) {
    readertest::StartBlockField(c, "Properties60");
    pEntries(c);
    readertest::EndBlockField(c);
}

// A model with a translation.
inline void Model(FbxFieldContainer& c, const char* pFullName, double pX = 0) {
    Object(c, "Model", pFullName, "Null", [&](FbxFieldContainer& b) {
        b.WriteIntField("Version", 232);
        Properties(b, [&](FbxFieldContainer& p) {
            StartProperty(p, "Lcl Translation", "Lcl Translation", "A");
            p.PutDouble(pX), p.PutDouble(0), p.PutDouble(0);
            p.FinishField();
        });
    });
}

// "Connections" with one "Connect" per entry of texts.
inline void Connections(FbxFieldContainer& c, const std::vector<std::vector<std::string>>& pLinks) {
    readertest::StartBlockField(c, "Connections");
    for (const auto& link : pLinks) {
        c.StartField("Connect");
        for (const std::string& value : link) c.PutString(value.c_str());
        c.FinishField();
    }
    readertest::EndBlockField(c);
}

inline FbxObject* Member(FbxScene* pScene, const char* pName) {
    for (int i = 0; i < pScene->GetSrcObjectCount(); ++i)
        if (std::string(pScene->GetSrcObject(i)->GetName()) == pName) return pScene->GetSrcObject(i);
    return nullptr;
}

}  // namespace fixture6
