// libFuzzer entry for the container: see ContainerFuzzBody.h.
#include "fuzz/ContainerFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t pSize) {
    containerfuzz::ReadInput(pData, pSize);
    return 0;
}
