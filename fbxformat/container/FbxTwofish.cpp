#include "fbxformat/container/FbxTwofish.h"

#include <gcrypt.h>

namespace {
// libgcrypt wants one version check before its first use; a host that set
// the library up already keeps its own setup.
bool LibraryReady() {
    static const bool ready = [] {
        if (gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) return true;
        if (!gcry_check_version(GCRYPT_VERSION)) return false;
        // Twofish needs no secure memory: the key is stored in the file.
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        return true;
    }();
    return ready;
}
}  // namespace

FbxTwofish::FbxTwofish(const uint8_t pKey[kKeyBytes]) {
    if (!LibraryReady()) return;
    gcry_cipher_hd_t handle = nullptr;
    if (gcry_cipher_open(&handle, GCRY_CIPHER_TWOFISH128, GCRY_CIPHER_MODE_ECB, 0) != 0) return;
    if (gcry_cipher_setkey(handle, pKey, kKeyBytes) != 0) {
        gcry_cipher_close(handle);
        return;
    }
    mHandle = handle;
}

FbxTwofish::~FbxTwofish() {
    if (mHandle) gcry_cipher_close(static_cast<gcry_cipher_hd_t>(mHandle));
}

bool FbxTwofish::Encipher(const uint8_t pPlain[kBlockBytes], uint8_t pCipher[kBlockBytes]) const {
    return mHandle &&
           gcry_cipher_encrypt(static_cast<gcry_cipher_hd_t>(mHandle), pCipher, kBlockBytes, pPlain, kBlockBytes) == 0;
}

bool FbxTwofish::Decipher(const uint8_t pCipher[kBlockBytes], uint8_t pPlain[kBlockBytes]) const {
    return mHandle &&
           gcry_cipher_decrypt(static_cast<gcry_cipher_hd_t>(mHandle), pPlain, kBlockBytes, pCipher, kBlockBytes) == 0;
}

bool FbxTwofish::FillRandom(void* pBuffer, size_t pCount) {
    if (!LibraryReady()) return false;
    gcry_randomize(pBuffer, pCount, GCRY_STRONG_RANDOM);
    return true;
}
