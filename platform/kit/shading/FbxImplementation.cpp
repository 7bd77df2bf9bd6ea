/*
 * Describes one shading implementation through its language and rendering API properties and gives
 * it binding tables. AddNewTable creates a table and connects it as a source object, and the
 * count, index and root lookups all go through those connections, so there is no second list to
 * keep in step.
 */
#include "kit/shading/FbxImplementation.h"

#include "kit/shading/FbxBindingTable.h"

FBXKIT_OBJECT_IMPLEMENT(FbxImplementation, "Implementation", nullptr, "Implementation::")

FbxImplementation::FbxImplementation(FbxManager& pManager, const char* pName) : FbxObject(pManager, pName) {
    Language.StaticInit(this, "ShaderLanguage", FbxStringDT, FbxString("GLSL"));
    LanguageVersion.StaticInit(this, "ShaderLanguageVersion", FbxStringDT, FbxString("1.0"));
    RenderAPI.StaticInit(this, "RenderAPI", FbxStringDT, FbxString("OpenGL"));
    RenderAPIVersion.StaticInit(this, "RenderAPIVersion", FbxStringDT, FbxString("1.5"));
    RootBindingName.StaticInit(this, "RootBindingName", FbxStringDT, FbxString(""));
}

FbxBindingTable* FbxImplementation::AddNewTable(const char* pTargetName, const char* pTargetType) {
    FbxBindingTable* table = FbxBindingTable::Create(GetFbxManager(), pTargetName);
    if (!table) return nullptr;
    table->TargetName.Set(FbxString(pTargetName));
    table->TargetType.Set(FbxString(pTargetType));
    // Until this connection is made, GetTableCount, GetTable and GetRootTable do not see the
    // table.
    ConnectSrcObject(table);
    return table;
}

int FbxImplementation::GetTableCount() const { return GetSrcObjectCount<FbxBindingTable>(); }

FbxBindingTable* FbxImplementation::GetTable(int pIndex) const { return GetSrcObject<FbxBindingTable>(pIndex); }

FbxBindingTable* FbxImplementation::GetRootTable() const {
    const FbxString root = RootBindingName.Get();
    // Tables are tried in connection order and the first match wins. Nothing is cached, so a
    // changed RootBindingName or TargetName takes effect on the next call.
    for (int i = 0, count = GetTableCount(); i < count; ++i) {
        FbxBindingTable* table = GetTable(i);
        if (table->TargetName.Get() == root) return table;
    }
    return nullptr;
}
