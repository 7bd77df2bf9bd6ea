// Base64 of RFC 4648 (standard alphabet, '=' padding), as FBX text files
// carry raw bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kit/core/FbxString.h"

FbxString FbxBase64Encode(const void* pData, size_t pSize);

// Decodes up to the first '=' or the end. Nothing is decoded (false) when the
// text's length is not a multiple of 4 or a character outside the alphabet
// comes before the padding.
bool FbxBase64Decode(const char* pText, size_t pLength, std::vector<uint8_t>& pOut);
