// A handler that can stand between a file's embedded media and the disk: on
// writing it may supply a media file's content from memory, on reading it
// may take the content instead of the disk.
#pragma once

#include <cstddef>

class FbxEmbeddedFileCallback {
public:
    enum EState {
        eFailureOrCancel = 0,  // the transfer fails
        eFileNotHandled = 1,   // the file layer uses the disk itself
        eSuccess = 2,          // the handler did the work
    };

    virtual ~FbxEmbeddedFileCallback() = default;

    // Writing: the content of the media file at pPath, which stays valid
    // until the writer has embedded it.
    virtual EState ProvideEmbeddedFile(void* pUserData, const char* pPath, const void*& pContent, size_t& pSize) = 0;
    // Reading: the embedded content of the media file stored as pPath.
    virtual EState ReceiveEmbeddedFile(void* pUserData, const char* pPath, const void* pContent, size_t pSize) = 0;
};
