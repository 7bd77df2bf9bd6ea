// Building and reopening files through the container in tests.
#pragma once

#include <cstring>
#include <functional>
#include <vector>

#include "fbxformat/container/FbxFieldContainer.h"
#include "kit/core/FbxAlloc.h"

namespace testsupport {

inline FbxLocalDateTime FixedTime() {
    FbxLocalDateTime t;
    t.mYear = 2024;
    t.mMonth = 5;
    t.mDay = 17;
    t.mHour = 13;
    t.mMinute = 45;
    t.mSecond = 12;
    t.mMillisecond = 345;
    return t;
}

struct WriteOptions {
    int version = 7400;
    bool binary = true;
    bool compress = false;
    bool fbx7 = true;
};

// Closes a container writing into memory and answers the bytes it wrote.
inline std::vector<uint8_t> CloseToBytes(FbxFieldContainer& pContainer) {
    void* data = nullptr;
    size_t size = 0;
    pContainer.CloseFile(&data, &size);
    std::vector<uint8_t> bytes(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    FbxFree(data);
    return bytes;
}

// Writes a whole file into memory: header, header extension, the fields
// pBody writes into the main section, and the footer.
inline std::vector<uint8_t> WriteToMemory(const WriteOptions& pOptions,
                                          const std::function<void(FbxFieldContainer&)>& pBody,
                                          FbxStatus* pStatus = nullptr) {
    FbxStatus local;
    FbxStatus& status = pStatus ? *pStatus : local;
    FbxFieldContainer container(&status, pOptions.version >= 7500);
    container.SetFbx7Mode(pOptions.fbx7);
    container.SetCompressArrays(pOptions.compress);
    container.SetCreationTime(FixedTime());
    FbxIOFileHeaderInfo info;
    info.mFileVersion = pOptions.version;
    if (!container.CreateOnMemory(FbxMalloc(16), 16, nullptr, pOptions.binary, false, &info)) return {};
    pBody(container);
    return CloseToBytes(container);
}

// Opens a copy of the bytes for reading; the container owns the copy.
inline bool OpenFromMemory(FbxFieldContainer& pContainer, const std::vector<uint8_t>& pBytes,
                           FbxIOFileHeaderInfo* pInfo = nullptr) {
    void* copy = FbxMalloc(pBytes.size());
    if (!pBytes.empty()) std::memcpy(copy, pBytes.data(), pBytes.size());
    return pContainer.OpenMemoryBuffer(copy, pBytes.size(), nullptr, false, true, pInfo);
}

// A big-endian file (pBytes) with a section appended that pBody writes;
// empty when the file is not big-endian or takes no section.
inline std::vector<uint8_t> AppendSectionToBigEndian(const std::vector<uint8_t>& pBytes,
                                                     const std::function<void(FbxFieldContainer&)>& pBody) {
    FbxStatus status;
    FbxFieldContainer w(&status, false);
    w.SetFbx7Mode(true);
    w.SetCreationTime(FixedTime());
    if (!OpenFromMemory(w, pBytes) || !w.IsByteSwapped()) return {};
    w.CloseSection();
    if (!w.AppendSection(false)) return {};
    pBody(w);
    return CloseToBytes(w);
}

// Checks the open file's byte order and, in a big-endian one, opens the
// section appended to it (see AppendSectionToBigEndian): what went wrong,
// or null.
inline const char* OpenWrittenSection(FbxFieldContainer& pContainer, bool pBigEndian) {
    if (pContainer.IsByteSwapped() != pBigEndian) return "not in the byte order asked";
    if (!pBigEndian) return nullptr;
    pContainer.CloseSection();
    return pContainer.OpenExtraSection(0) ? nullptr : "no appended section";
}

}  // namespace testsupport
