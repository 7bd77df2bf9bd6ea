// The FBX 5 reader on arbitrary bytes, as an import runs it.
#include "ReaderFuzzBody.h"
#include "fbxformat/fbx5/reader/FbxReaderV5.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t pSize) {
    return fuzzing::ReadAsImport<FbxReaderV5>(pData, pSize);
}
