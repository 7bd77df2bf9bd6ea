// Events a manager broadcasts around reading and writing a document.
#pragma once

#include "kit/core/FbxString.h"

class FbxDocument;

struct FbxEventPreImport {
    static constexpr int Id = 0x10e70001;
    FbxDocument* mDocument;
};
struct FbxEventPostImport {
    static constexpr int Id = 0x10e70002;
    FbxDocument* mDocument;
};
struct FbxEventPreExport {
    static constexpr int Id = 0x10e70003;
    FbxDocument* mDocument;
};
struct FbxEventPostExport {
    static constexpr int Id = 0x10e70004;
    FbxDocument* mDocument;
};

// Sent to the handlers of the document being read, one per file of another
// document its objects refer to, so that a handler can load that document
// before the references are resolved against the manager's documents.
struct FbxEventReferencedDocument {
    static constexpr int Id = 0x10e70005;
    static constexpr const char* TypeName = "FbxEventReferencedDocument";
    // The document's own name (the last name of its path).
    FbxString mDocumentName;
    // Its class as files name it ("Library", "Scene"...).
    FbxString mObjectType;
    // The names of the documents above it joined by "::"; empty at the top.
    FbxString mParentPath;
    // Relative to the folder of the file being read when the writer could
    // make it so.
    FbxString mFilePath;
};
