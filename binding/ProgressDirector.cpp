/*
 * Forwards the kit's progress reports to the host's function and turns its integer answer into the
 * bool the kit expects.
 */
#include "binding/ProgressDirector.h"

#include "binding/Callbacks.h"

bool SwigDirector_FbxSharpProgressCallback::Progress(float pPercentage, const char* pStatus) {
    if (!mHostProgressCallback) throw Swig::DirectorPureVirtualException("FbxSharpProgressCallback::Progress");
    return mHostProgressCallback(pPercentage, vx::HostText(pStatus)) != 0;
}

namespace vx {

bool InvokeSharpProgress(void* pCallbackObject, float pPercentage, const char* pStatus) {
    // The user value must have been made from a FbxSharpProgressCallback pointer, since nothing
    // checks this cast.
    return static_cast<FbxSharpProgressCallback*>(pCallbackObject)->Progress(pPercentage, pStatus);
}

}  // namespace vx
