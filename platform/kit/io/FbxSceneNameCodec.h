// Base of the codecs that make a scene's object names fit a file format
// before a write and take the format's marks off after a read.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "kit/core/FbxNameRecord.h"
#include "kit/core/FbxString.h"

class FbxScene;

// The marks names carry in files: a clash suffix "_ncl1_<n>" that makes a
// repeated name unique, and a case mark "_ncl2_ul<mask>lu<mask>" that
// gives characters their letter case back.
namespace FbxNameEscapes {
inline constexpr const char* kClashMark = "_ncl1_";
inline constexpr const char* kCaseMark = "_ncl2_";
// pName + "_ncl1_" + pNumber.
void AppendClashNumber(FbxString& pName, int64_t pNumber);
// Takes off everything from the first "_ncl1_", keeping a case mark that
// stands after it. Other endings, such as "(2)", are the name's own and
// stay. Answers whether the name changed.
bool StripClashNumber(FbxString& pName);
// Applies a case mark to the text before it and takes it off: bit i of
// the "ul" mask lower-cases character i, bit i of the "lu" mask then
// upper-cases it. Answers false, changing nothing, without a mark.
bool DecodeCaseMarks(FbxString& pName);
}  // namespace FbxNameEscapes

class FbxSceneNameCodec {
public:
    explicit FbxSceneNameCodec(char pNameSpaceSeparator) : mNameSpaceSeparator(pNameSpaceSeparator) {}
    virtual ~FbxSceneNameCodec() { ResetNameCounts(); }
    FbxSceneNameCodec(const FbxSceneNameCodec&) = delete;
    FbxSceneNameCodec& operator=(const FbxSceneNameCodec&) = delete;

    // Each answers whether some name changed.
    virtual bool DecodeSceneNames(FbxScene* pScene) = 0;
    virtual bool EncodeSceneNames(FbxScene* pScene) = 0;
    virtual bool DecodeName(FbxNameRecord& pRecord) = 0;
    virtual bool EncodeName(FbxNameRecord& pRecord, bool pSkipSceneCheck) = 0;
    // Forgets the names met by encoding.
    void ResetNameCounts() { mNameCounts.clear(); }

    char GetNameSpaceSeparator() const { return mNameSpaceSeparator; }

protected:
    // How often each name (exact text) was met again since it was added.
    std::unordered_map<std::string, int32_t> mNameCounts;

private:
    char mNameSpaceSeparator;
};
