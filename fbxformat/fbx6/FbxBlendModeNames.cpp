/*
 * Converts blend modes between names and codes by way of FbxTexture, with Normal replacing
 * whatever it doesn't recognise.
 */
#include "fbxformat/fbx6/FbxBlendModeNames.h"

#include "kit/shading/FbxTexture.h"

int BlendModeFromName(const char* pName) {
    const int mode = FbxTexture::BlendModeFromName(pName);
    return mode < 0 ? FbxTexture::eNormal : mode;
}

const char* BlendModeName(int pMode) {
    const char* name = FbxTexture::BlendModeName(pMode);
    return name ? name : FbxTexture::BlendModeName(FbxTexture::eNormal);
}
