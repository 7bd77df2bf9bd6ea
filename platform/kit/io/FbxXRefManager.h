// Lists of external file names kept in one text, "|" between them (the
// description files of a binding table, for one): how many there are and
// where each one is on disk.
#pragma once

#include "kit/core/FbxString.h"

class FbxDocument;

class FbxXRefManager {
public:
    // The names of the list; empty names (runs of "|") do not count.
    static int GetUrlCount(const char* pUrls);
    static FbxString GetUrl(const char* pUrls, int pIndex);
    // Name pIndex with "." and ".." steps folded; a relative name is taken
    // from the folder of pDocument's file, else of pFolder. True when a file
    // is there.
    static bool GetResolvedUrl(const char* pUrls, int pIndex, const FbxDocument* pDocument, const char* pFolder,
                               FbxString& pResolved);
};
