// A byte stream supplied by the kit's caller in place of a file on disk.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kit/io/FbxFile.h"

// Declares the operations a derived stream supplies; only the destructor and the two ID getters,
// which answer -1, have a default. Read is const, so an implementation that tracks its position in
// a member has to make that member mutable.
class FbxStream {
public:
    enum EState { eClosed, eOpen, eEmpty };

    virtual ~FbxStream() = default;
    virtual EState GetState() = 0;
    virtual bool Open(void* pStreamData) = 0;
    virtual bool Close() = 0;
    virtual bool Flush() = 0;
    virtual size_t Write(const void* pData, size_t pSize) = 0;
    virtual size_t Read(void* pData, size_t pSize) const = 0;
    virtual int GetReaderID() const { return -1; }
    virtual int GetWriterID() const { return -1; }
    virtual void Seek(const int64_t& pOffset, const FbxFile::ESeekPos& pSeekPos) = 0;
    virtual int64_t GetPosition() const = 0;
    virtual void SetPosition(int64_t pPosition) = 0;
    virtual int GetError() const = 0;
    virtual void ClearError() = 0;
};
