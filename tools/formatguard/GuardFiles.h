// Dumps are kept gzip-compressed (zcat and zdiff read them): a scene of ten
// thousand nodes makes a dump of several megabytes.
#pragma once

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace formatguard {

// Writes pText compressed to pPath through a name of this process's own,
// moved into place at the end: two processes writing the same dump at once
// leave one whole file.
inline bool WriteCompressed(const std::string& pPath, const std::string& pText) {
    const std::string part = pPath + ".part" + std::to_string(getpid());
    gzFile file = gzopen(part.c_str(), "wb1");
    if (!file) return false;
    bool good = true;
    for (size_t at = 0; good && at < pText.size(); at += 1u << 20) {
        const size_t size = std::min(pText.size() - at, size_t(1) << 20);
        good = gzwrite(file, pText.data() + at, unsigned(size)) == int(size);
    }
    good = gzclose(file) == Z_OK && good;
    return good && std::rename(part.c_str(), pPath.c_str()) == 0;
}

// The text of a compressed file; empty when it cannot be read.
inline std::string ReadCompressed(const std::string& pPath) {
    std::string text;
    gzFile file = gzopen(pPath.c_str(), "rb");
    if (!file) return text;
    char buffer[1 << 16];
    for (int n; (n = gzread(file, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    gzclose(file);
    return text;
}

}  // namespace formatguard
