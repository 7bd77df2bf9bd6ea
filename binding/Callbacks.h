// The host's callbacks: where exports report bad arguments and turn 8-bit
// texts into host strings.
#pragma once

#include <cstdint>

namespace vx {

using ArgumentCallback = void (*)(const char* pMessage, const char* pParamName);
using StringCallback = void* (*)(const char* pText);

struct ExceptionCallbackEntry {
    int32_t code;
    void* callback;  // stored for the host, never called
};
struct ExceptionArgumentCallbackEntry {
    int32_t code;
    ArgumentCallback callback;
};

constexpr int kExceptionCallbackCount = 11;
constexpr int kArgumentCallbackCount = 3;

extern ExceptionCallbackEntry gExceptionCallbacks[kExceptionCallbackCount];
extern ExceptionArgumentCallbackEntry gArgumentCallbacks[kArgumentCallbackCount];
extern StringCallback gStringCallback;

// Argument callback 1: a null or destroyed argument.
inline void NullArgument(const char* pMessage, const char* pParamName) {
    gArgumentCallbacks[1].callback(pMessage, pParamName);
}
// Argument callback 2: an index out of range.
inline void BadIndexArgument(const char* pMessage, const char* pParamName) {
    gArgumentCallbacks[2].callback(pMessage, pParamName);
}
// A new host string for an 8-bit text.
inline void* HostText(const char* pText) { return gStringCallback(pText ? pText : ""); }

}  // namespace vx
