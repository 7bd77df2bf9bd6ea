// The references of a file to objects of other documents, as its
// "References" section lists them, and what resolving them found. Built for
// one read and dropped after it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "kit/core/FbxString.h"

class FbxDocument;
class FbxObject;

struct FbxExternalReference {
    // The reference lies in another file (its kind is "External").
    bool mExternal = false;
    FbxString mReferenceName;
    // The referenced object's type-prefixed name; empty without "Object".
    FbxString mObjectName;
    FbxString mRootDocumentName;
    // The document path's names joined by "::".
    FbxString mDocumentPath;
    // Found by resolution; not owned.
    FbxObject* mObject = nullptr;
    // The object's file id for a reference inside the file; -1 otherwise.
    int64_t mObjectId = -1;
};

class FbxExternalReferenceList {
public:
    // Appends a record without object; returns its index.
    int Add(bool pExternal, const char* pReferenceName, const char* pObjectName, const char* pRootDocumentName,
            const char* pDocumentPath, int64_t pObjectId = -1);
    int GetCount() const { return static_cast<int>(mReferences.size()); }
    FbxExternalReference& operator[](int pIndex) { return *mReferences[static_cast<size_t>(pIndex)]; }
    const FbxExternalReference& operator[](int pIndex) const { return *mReferences[static_cast<size_t>(pIndex)]; }
    // The first record of exactly that reference name, or null.
    const FbxExternalReference* Find(const char* pReferenceName) const;
    // Gives each record whose document path and object name match a source
    // object of pObject (sub-documents first, depth first) that object and
    // the external flag: pLibrary, or true when pDocument and pObject lie
    // under different root documents. Documents linked in a cycle are
    // walked once.
    void ResolveInDocument(FbxDocument* pDocument, FbxObject* pObject, bool pLibrary);
    // The outermost document holding pObject; a document no other holds is
    // its own root.
    static const FbxObject* RootOf(const FbxObject* pObject);
    // False while some external reference has no object.
    bool AllResolved() const;

private:
    std::vector<std::unique_ptr<FbxExternalReference>> mReferences;
};
