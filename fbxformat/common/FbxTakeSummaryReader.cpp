/*
 * Builds take descriptors from a file's "Takes" section and picks the name of the current one.
 * Each "Take" passes through ReadTakeTimes, which is pointed either at a separate take file or at
 * the main container's own block, so both sources fill a descriptor in the same way. The caller's
 * rules decide whether a named take file may be opened and what a missing reference span becomes.
 * A take whose times cannot be read is still listed.
 */
#include "fbxformat/common/FbxTakeSummaryReader.h"

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "kit/animation/FbxTakeDescriptor.h"
#include "kit/core/FbxStatus.h"
#include "kit/math/FbxTime.h"

#include <cstring>
#include <string>
#include <strings.h>

namespace {

// Reads at the container's current level, so the caller must already stand inside the take's block
// or at the top of an opened take file.
void ReadTakeTimes(FbxFieldContainer& pContainer, FbxTakeDescriptor& pTake, bool pReferenceTimeDefaultsToZero) {
    pTake.mDescription = pContainer.ReadStringField("Comments", "");
    FbxTime start, stop;
    pContainer.ReadTimeSpanField("LocalTime", start, stop);
    pTake.mLocalTimeSpan.Set(start, stop);
    // Without this reset the local span is still in start and stop, and serves as the reference
    // span when "ReferenceTime" is missing.
    if (pReferenceTimeDefaultsToZero) start = stop = FbxTime();
    pContainer.ReadTimeSpanField("ReferenceTime", start, stop);
    pTake.mReferenceTimeSpan.Set(start, stop);
}

}  // namespace

// A take file named in a summary is read only when it is a plain file name
// beside the FBX file: no folder part, no drive, no parent or device name,
// so that a file cannot make the reader open files elsewhere.
bool IsBareTakeFileName(const char* pName) {
    if (!pName || !*pName) return false;
    if (std::strpbrk(pName, "/\\:")) return false;
    if (std::strcmp(pName, ".") == 0 || std::strcmp(pName, "..") == 0) return false;
    // Windows device names stand for devices whatever extension follows.
    std::string stem(pName);
    // The device check looks at what precedes the first dot, less trailing blanks: "nul.tak" and
    // "NUL .tak" both reduce to "NUL" and are refused.
    stem = stem.substr(0, stem.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (strcasecmp(stem.c_str(), device) == 0) return false;
    // Numbered ports need exactly four characters: "com1.tak" is refused, while "COM10.tak" and
    // "COMA.tak" pass.
    if (stem.size() == 4 && (strncasecmp(stem.c_str(), "COM", 3) == 0 || strncasecmp(stem.c_str(), "LPT", 3) == 0) &&
        stem[3] >= '0' && stem[3] <= '9')
        return false;
    return true;
}

FbxString ReadTakeSummaries(FbxFieldContainer& c, FbxArray<FbxTakeDescriptor*>& pList,
                            const FbxTakeSummaryRules& pRules) {
    FbxString current;
    const FbxFieldReadScope takesField(c, "Takes");
    if (!takesField) return current;
    if (FbxBlockReadScope block{c}) {
        current = c.ReadStringField("Current", "");
        while (FbxFieldReadScope takeField{c, "Take"}) {
            auto* take = new FbxTakeDescriptor(c.NextString());
            if (c.FieldHasBlock()) {
                if (FbxBlockReadScope block{c}) {
                    if (FbxFieldReadScope fileNameField{c, "FileName"}) {
                        const FbxString fileName = c.NextString();
                        // Closed before any times are read, because the fallback below looks for
                        // its fields in the "Take" block itself.
                        fileNameField.Close();
                        bool fromTakeFile = false;
                        if (pRules.mTakeFileAllowed(fileName)) {
                            const FbxString path = c.MakeAbsolutePath(fileName);
                            // A take file gets its own status, so failing to open one leads to the
                            // fallback without marking the whole import as failed.
                            FbxStatus takeStatus;
                            FbxFieldContainer takeFile(&takeStatus, false);
                            if (takeFile.OpenFile(path, nullptr, false, true)) {
                                ReadTakeTimes(takeFile, *take, pRules.mReferenceTimeDefaultsToZero);
                                takeFile.CloseFile();
                                fromTakeFile = true;
                            }
                        }
                        // For a file version below 2000 the main block is not consulted, and the
                        // take keeps the descriptor's initial times.
                        if (!fromTakeFile && c.IsVersionAtLeast2000())
                            ReadTakeTimes(c, *take, pRules.mReferenceTimeDefaultsToZero);
                    } else {
                        ReadTakeTimes(c, *take, pRules.mReferenceTimeDefaultsToZero);
                    }
                }
            }
            take->mImportName = take->mName;
            pList.Add(take);
        }
    }
    // "Current" counts only if a listed take bears that name: with takes "Walk" and "Run" and a
    // current "Jump", the answer is "Walk". The search covers descriptors the caller had already
    // put in the list.
    for (int i = 0; i < pList.GetCount(); ++i)
        if (pList[i]->mName == current) return current;
    return pList.GetCount() > 0 ? pList[0]->mName : FbxString();
}
