// Enciphered files carry a key block of random bytes, which the writers
// take from libgcrypt's random source. So that the same scene gives the same
// bytes in every run, the guard's own program answers that call with a fixed
// pattern: this definition stands before the shared library's for the
// format engine linked into the program, and only for it.
#include <gcrypt.h>

#include <cstddef>
#include <cstdint>

void gcry_randomize(void* buffer, size_t length, enum gcry_random_level level) {
    (void)level;
    auto* bytes = static_cast<uint8_t*>(buffer);
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i * 131 + 7);
}
