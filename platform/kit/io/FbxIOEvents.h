// Events a manager broadcasts around reading and writing a document.
#pragma once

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
