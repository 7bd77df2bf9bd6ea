/*
 * Gives each new implementation four string properties with starting values, OpenGL 1.5 and GLSL
 * 1.0; the versions are held as text, not as numbers.
 */
#include "kit/FbxImplementation.h"

FBXKIT_OBJECT_IMPLEMENT(FbxImplementation, "Implementation", nullptr, "Implementation::")

FbxImplementation::FbxImplementation(FbxManager& pManager, const char* pName) : FbxObject(pManager, pName) {
    RenderAPI.StaticInit(this, "RenderAPI", FbxStringDT, FbxString("OpenGL"));
    RenderAPIVersion.StaticInit(this, "RenderAPIVersion", FbxStringDT, FbxString("1.5"));
    Language.StaticInit(this, "Language", FbxStringDT, FbxString("GLSL"));
    LanguageVersion.StaticInit(this, "LanguageVersion", FbxStringDT, FbxString("1.0"));
}
