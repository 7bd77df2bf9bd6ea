/*
 * Walks a table of declarations row by row, creating each property on the object and then giving
 * it the default its data type calls for.
 */
#include "kit/core/FbxPropertyDeclaration.h"

#include "kit/core/FbxObject.h"

namespace {
void SetDefault(FbxProperty& pProperty, const FbxPropertyDeclaration& pDeclaration) {
    // A row that lists no numbers still reads zeros here, giving false, 0 or (0, 0, 0).
    const double* value = pDeclaration.mDefault;
    switch (pDeclaration.mType->ToEnum()) {
        case eFbxBool: pProperty.SetDeclaredDefault(value[0] != 0); break;
        case eFbxInt:
        // The cast drops any fraction: 2.9 becomes 2.
        case eFbxEnum: pProperty.SetDeclaredDefault(static_cast<int32_t>(value[0])); break;
        case eFbxFloat: pProperty.SetDeclaredDefault(static_cast<float>(value[0])); break;
        case eFbxDouble: pProperty.SetDeclaredDefault(value[0]); break;
        case eFbxDouble3: pProperty.SetDeclaredDefault(FbxDouble3(value[0], value[1], value[2])); break;
        case eFbxString: pProperty.SetDeclaredDefault(FbxString(pDeclaration.mText)); break;
        default: break;  // references and compounds hold no value
    }
}
}  // namespace

void FbxDeclareProperties(FbxObject* pObject, std::initializer_list<FbxPropertyDeclaration> pDeclarations) {
    for (const FbxPropertyDeclaration& declaration : pDeclarations) {
        FbxProperty property;
        property.StaticInit(pObject, declaration.mName, *declaration.mType,
                            declaration.mAnimatable ? FbxPropertyFlags::eAnimatable : FbxPropertyFlags::eNone);
        // Must follow StaticInit, which ties the still unbound property to the object.
        SetDefault(property, declaration);
    }
}
