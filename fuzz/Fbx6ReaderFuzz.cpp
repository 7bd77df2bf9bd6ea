// The FBX 6 reader on arbitrary bytes, as an import runs it.
#include "ReaderFuzzBody.h"
#include "fbxformat/fbx6/reader/FbxReaderV6.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t pSize) {
    return fuzzing::ReadAsImport<FbxReaderV6>(pData, pSize);
}
