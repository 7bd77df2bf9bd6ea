/*
 * Turns bytes into base64 text and back through one alphabet: the encoder indexes it directly, the
 * decoder uses an inverse table built from it at compile time, so the two cannot disagree. The
 * decoder checks the digits before it writes its first byte.
 */
#include "kit/io/FbxBase64.h"

#include <array>

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int8_t, 256> MakeDecodeTable() {
    std::array<int8_t, 256> table{};
    // Zero is a real digit value ('A'), so characters outside the alphabet, '=' among them, need
    // -1.
    for (auto& entry : table) entry = -1;
    for (int i = 0; i < 64; ++i) table[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
    return table;
}
constexpr auto kDecode = MakeDecodeTable();
}  // namespace

FbxString FbxBase64Encode(const void* pData, size_t pSize) {
    const auto* in = static_cast<const uint8_t*>(pData);
    FbxString out;
    if (!in) return out;
    // Four characters for each started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.Resize((pSize + 2) / 3 * 4);
    size_t o = 0;
    for (size_t i = 0; i < pSize; i += 3) {
        uint32_t group = uint32_t(in[i]) << 16;
        if (i + 1 < pSize) group |= uint32_t(in[i + 1]) << 8;
        if (i + 2 < pSize) group |= in[i + 2];
        out[o++] = kAlphabet[(group >> 18) & 63];
        out[o++] = kAlphabet[(group >> 12) & 63];
        out[o++] = i + 1 < pSize ? kAlphabet[(group >> 6) & 63] : '=';
        out[o++] = i + 2 < pSize ? kAlphabet[group & 63] : '=';
    }
    return out;
}

bool FbxBase64Decode(const char* pText, size_t pLength, std::vector<uint8_t>& pOut) {
    pOut.clear();
    if (!pText || pLength % 4 != 0) return false;
    size_t digits = 0;
    while (digits < pLength && pText[digits] != '=') {
        if (kDecode[static_cast<uint8_t>(pText[digits])] < 0) return false;
        ++digits;
    }
    pOut.reserve(digits * 3 / 4);
    uint32_t bits = 0;
    int held = 0;
    for (size_t i = 0; i < digits; ++i) {
        bits = (bits << 6) | static_cast<uint32_t>(kDecode[static_cast<uint8_t>(pText[i])]);
        held += 6;
        // A byte leaves once 8 bits are held: "QQ==" gives 12 bits, of which 01000001 ('A') is
        // written and the last 4 are dropped.
        if (held >= 8) {
            held -= 8;
            pOut.push_back(static_cast<uint8_t>(bits >> held));
        }
    }
    return true;
}
