/*
 * Writes the "References" section in two passes over the same list: first one path record per
 * document with a saved location, then one record per object. What differs between generations
 * comes in through the callbacks of the form, all of which must be set. The field and block scopes
 * close in reverse order of declaration, which nests the records.
 */
#include "fbxformat/common/FbxReferenceRecords.h"

#include <string>

#include "fbxformat/common/FbxWriterV7ReferenceNames.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "kit/core/FbxDocument.h"
#include "kit/core/FbxDocumentInfo.h"

namespace {

void PutDocumentRecords(FbxFieldContainer& c, const FbxReferencedObjects& pReferenced,
                        const FbxReferenceRecordForm& pForm) {
    for (const auto& [document, objects] : pReferenced) {
        const FbxDocumentInfo* info = document->GetDocumentInfo();
        // A document without information or without a saved address gets no path record, yet its
        // objects are still written in the second pass.
        if (!info) continue;
        const FbxString url = info->LastSavedUrl.Get();
        if (url.IsEmpty()) continue;
        FbxFieldWriteScope filePathUrlField(c, "FilePathUrl");
        c.PutString(c.MakeRelativePath(url.Buffer()));
        FbxBlockWriteScope filePathUrlBlock(c);
        c.WriteStringField("ObjectType", pForm.mObjectType(*document));
        pForm.mPutDocumentPath(c, *document);
    }
}

}  // namespace

void FbxWriteReferenceRecords(FbxFieldContainer& c, const FbxReferencedObjects& pReferenced,
                              FbxWriterV7ReferenceNames& pNames, const FbxReferenceRecordForm& pForm) {
    FbxFieldWriteScope referencesField(c, "References");
    FbxBlockWriteScope referencesBlock(c);
    PutDocumentRecords(c, pReferenced, pForm);
    // Runs on across documents: two objects in the first and one in the second become Reference_1,
    // Reference_2 and Reference_3.
    int number = 1;
    for (const auto& [document, objects] : pReferenced) {
        const bool internal = pForm.mInternal(*document);
        for (FbxObject* object : objects) {
            const std::string name = "Reference_" + std::to_string(number++);
            // The name is registered under the same text that is written to the record, so later
            // lookups by object match the file.
            pNames.Add(object, name.c_str());
            FbxFieldWriteScope referenceField(c, "Reference");
            c.PutString(name.c_str());
            c.PutString(internal ? "Internal" : "External");
            FbxBlockWriteScope referenceBlock(c);
            pForm.mPutObject(c, *object, internal);
            pForm.mPutDocumentPath(c, *document);
        }
    }
}
