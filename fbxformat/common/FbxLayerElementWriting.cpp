#include "fbxformat/common/FbxLayerElementWriting.h"

#include "fbxformat/common/FbxLayerFileNames.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"

namespace FbxLayerElementWriting {

void WriteCommonFields(FbxFieldContainer& c, int pVersion, const char* pName, int pMapping, int pReference) {
    c.WriteIntField("Version", pVersion);
    c.WriteStringField("Name", pName);
    c.WriteStringField("MappingInformationType", FbxLayerFileNames::MappingModeName(pMapping));
    c.WriteStringField("ReferenceInformationType", FbxLayerFileNames::ReferenceModeName(pReference));
}

void WriteInts(FbxFieldContainer& c, const char* pField, const FbxLayerElementArrayTemplate<int>& pValues,
               const ValueForm& pForm) {
    const int count = pValues.GetCount();
    if (count <= 0 && pForm.mEmptyOmitted) return;
    FbxFieldWriteScope field(c, pField);
    const int* values = pValues.GetArray();
    if (pForm.mArrays) {
        c.PutIntArray(count, values);
        return;
    }
    for (int i = 0; i < count; ++i) c.PutInt(values[i]);
}

namespace {

bool IsNumeric(EFbxType pType) {
    return pType == eFbxBool || pType == eFbxInt || pType == eFbxFloat || pType == eFbxDouble;
}

// pCount values of a numeric column.
void PutColumn(FbxFieldContainer& c, const void* pValues, int pCount, EFbxType pType, bool pArray) {
    if (pArray) {
        switch (pType) {
            case eFbxBool: c.PutBoolArray(pCount, static_cast<const bool*>(pValues)); break;
            case eFbxInt: c.PutIntArray(pCount, static_cast<const int*>(pValues)); break;
            case eFbxFloat: c.PutFloatArray(pCount, static_cast<const float*>(pValues)); break;
            default: c.PutDoubleArray(pCount, static_cast<const double*>(pValues)); break;
        }
        return;
    }
    for (int i = 0; i < pCount; ++i) {
        switch (pType) {
            case eFbxBool: c.PutInt(static_cast<const bool*>(pValues)[i] ? 1 : 0); break;
            case eFbxInt: c.PutInt(static_cast<const int*>(pValues)[i]); break;
            case eFbxFloat: c.PutFloat(static_cast<const float*>(pValues)[i]); break;
            default: c.PutDouble(static_cast<const double*>(pValues)[i]); break;
        }
    }
}

}  // namespace

void WriteUserData(FbxFieldContainer& c, FbxLayerElementUserData& pElement, const ValueForm& pForm) {
    c.WriteIntField("UserDataId", pElement.GetId());
    for (int j = 0; j < pElement.GetDirectArrayCount(); ++j) {
        const FbxDataType type = pElement.GetDataType(j);
        const EFbxType code = type.ToEnum();
        if (pForm.mNumericColumnsOnly && !IsNumeric(code)) continue;
        FbxFieldWriteScope columnField(c, "UserDataArray");
        FbxBlockWriteScope columnBlock(c);
        c.WriteStringField("UserDataType", type.GetName());
        c.WriteStringField("UserDataName", pElement.GetDataName(j));
        const FbxLayerElementArray* column = pElement.GetDirectArrayVoid(j);
        const int count = column && IsNumeric(code) ? column->GetCount() : 0;
        if (count <= 0 && pForm.mEmptyOmitted) continue;
        FbxFieldWriteScope values(c, "UserData");
        if (count > 0) PutColumn(c, column->GetData(), count, code, pForm.mArrays);
    }
    if (pElement.GetReferenceMode() == FbxLayerElement::eIndexToDirect)
        WriteInts(c, "UserDataIndex", pElement.GetIndexArray(), pForm);
}

void WriteLayer(FbxFieldContainer& c, int pNumber, const std::vector<LayerEntry>& pEntries) {
    FbxFieldWriteScope layerField(c, "Layer");
    c.PutInt(pNumber);
    FbxBlockWriteScope layerBlock(c);
    c.WriteIntField("Version", 100);
    for (const LayerEntry& entry : pEntries) {
        FbxFieldWriteScope entryField(c, "LayerElement");
        FbxBlockWriteScope entryBlock(c);
        c.WriteStringField("Type", entry.mType);
        c.WriteIntField("TypedIndex", entry.mTypedIndex);
    }
}

}  // namespace FbxLayerElementWriting
