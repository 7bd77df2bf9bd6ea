// The block of a file's "References" section, as the FBX 6 and FBX 7
// writers write it: a "FilePathUrl" record for each referenced document
// that has a saved location, then a "Reference" record for each referenced
// object, named "Reference_1", "Reference_2", ... in order.
#pragma once

#include <functional>
#include <utility>
#include <vector>

class FbxDocument;
class FbxFieldContainer;
class FbxObject;
class FbxWriterV7ReferenceNames;

// The documents holding referenced objects, each with those objects, in
// the order first met.
using FbxReferencedObjects = std::vector<std::pair<FbxDocument*, std::vector<FbxObject*>>>;

// What the generations write differently.
struct FbxReferenceRecordForm {
    // The "ObjectType" of a document.
    std::function<const char*(const FbxDocument&)> mObjectType;
    // Whether a document's objects are inside the written file.
    std::function<bool(const FbxDocument&)> mInternal;
    // The "Object" record of a referenced object.
    std::function<void(FbxFieldContainer&, const FbxObject&, bool pInternal)> mPutObject;
    // The chain of documents down to one, in both kinds of record.
    std::function<void(FbxFieldContainer&, const FbxDocument&)> mPutDocumentPath;
};

// Writes the "References" field and its block; each object's name goes
// into pNames.
void FbxWriteReferenceRecords(FbxFieldContainer& c, const FbxReferencedObjects& pReferenced,
                              FbxWriterV7ReferenceNames& pNames, const FbxReferenceRecordForm& pForm);
