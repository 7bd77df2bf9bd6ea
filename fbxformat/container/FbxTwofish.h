// Twofish with a 128-bit key, one 16-byte block at a time (no chaining), as
// enciphered FBX files use it. The block cipher itself comes from libgcrypt.
#pragma once

#include <cstddef>
#include <cstdint>

class FbxTwofish {
public:
    static constexpr size_t kBlockBytes = 16;
    static constexpr size_t kKeyBytes = 16;

    explicit FbxTwofish(const uint8_t pKey[kKeyBytes]);
    ~FbxTwofish();
    FbxTwofish(const FbxTwofish&) = delete;
    FbxTwofish& operator=(const FbxTwofish&) = delete;

    // False when the cipher could not be set up; both operations then fail.
    bool IsReady() const { return mHandle != nullptr; }
    bool Encipher(const uint8_t pPlain[kBlockBytes], uint8_t pCipher[kBlockBytes]) const;
    bool Decipher(const uint8_t pCipher[kBlockBytes], uint8_t pPlain[kBlockBytes]) const;

    // Fills pBuffer from libgcrypt's generator, which the operating system's
    // random source seeds; false when it is not available.
    static bool FillRandom(void* pBuffer, size_t pCount);

private:
    void* mHandle = nullptr;
};
