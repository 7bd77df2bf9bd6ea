// SHA-256 of a block of bytes, as lowercase hex.
#pragma once

#include <gcrypt.h>

#include <cstddef>
#include <string>

namespace formatguard {

inline std::string Sha256Hex(const void* pBytes, size_t pSize) {
    // A static local is initialised once, even when threads arrive together. The version check has
    // to come before other use of libgcrypt, and secure memory must be turned off before
    // initialisation is declared finished.
    static const bool ready = [] {
        if (gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) return true;
        gcry_check_version(GCRYPT_VERSION);
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        return true;
    }();
    (void)ready;
    unsigned char digest[32];
    // An empty block may come with a null pointer, so an empty literal takes its place.
    gcry_md_hash_buffer(GCRY_MD_SHA256, digest, pSize ? pBytes : "", pSize);
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char byte : digest) {
        // The high half goes first: the byte 0xAF becomes "af", and the 32 bytes give 64 digits.
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}

inline std::string Sha256Hex(const std::string& pText) { return Sha256Hex(pText.data(), pText.size()); }

}  // namespace formatguard
