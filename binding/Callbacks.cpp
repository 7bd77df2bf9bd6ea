/*
 * Keeps the host's callbacks in global tables that start out null and are filled by three exported
 * registration functions. Registration has to come before any export reports a bad argument or
 * returns a text, since the header's helpers call these pointers without testing them.
 */
#include "binding/Callbacks.h"

#include "binding/Frame.h"

namespace vx {

ExceptionCallbackEntry gExceptionCallbacks[kExceptionCallbackCount] = {
    {0, nullptr}, {1, nullptr}, {2, nullptr}, {3, nullptr}, {4, nullptr}, {5, nullptr},
    {6, nullptr}, {7, nullptr}, {8, nullptr}, {9, nullptr}, {10, nullptr},
};
ExceptionArgumentCallbackEntry gArgumentCallbacks[kArgumentCallbackCount] = {
    {0, nullptr}, {1, nullptr}, {2, nullptr},
};
StringCallback gStringCallback = nullptr;

}  // namespace vx

extern "C" {

VX_API void SWIGRegisterExceptionCallbacks_Globals(void* p0, void* p1, void* p2, void* p3, void* p4, void* p5,
                                                   void* p6, void* p7, void* p8, void* p9, void* p10) {
    // A smaller kExceptionCallbackCount fails to compile here; a larger one leaves null entries at
    // the end.
    void* const callbacks[vx::kExceptionCallbackCount] = {p0, p1, p2, p3, p4, p5, p6, p7, p8, p9, p10};
    for (int i = 0; i < vx::kExceptionCallbackCount; ++i) vx::gExceptionCallbacks[i].callback = callbacks[i];
}

VX_API void SWIGRegisterExceptionArgumentCallbacks_Globals(vx::ArgumentCallback p0, vx::ArgumentCallback p1,
                                                           vx::ArgumentCallback p2) {
    // Position matters: NullArgument calls entry 1 and BadIndexArgument entry 2.
    vx::gArgumentCallbacks[0].callback = p0;
    vx::gArgumentCallbacks[1].callback = p1;
    vx::gArgumentCallbacks[2].callback = p2;
}

VX_API void SWIGRegisterStringCallback_Globals(vx::StringCallback pCallback) { vx::gStringCallback = pCallback; }

}  // extern "C"
