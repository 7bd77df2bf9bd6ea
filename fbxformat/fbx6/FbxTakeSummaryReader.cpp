/*
 * Builds one descriptor for each take listed in a file and returns the name of the current one. A
 * take's comment and time spans come from its own record or, when it names a separate file that
 * the rules allow and that opens, from that file. The descriptors are allocated here and handed
 * over as raw pointers in the caller's list.
 */
#include "fbxformat/fbx6/FbxTakeSummaryReader.h"

#include "fbxformat/container/FbxFieldContainer.h"
#include "kit/animation/FbxTakeDescriptor.h"
#include "kit/core/FbxStatus.h"
#include "kit/math/FbxTime.h"

namespace {

void ReadTakeTimes(FbxFieldContainer& pContainer, FbxTakeDescriptor& pTake, bool pReferenceTimeDefaultsToZero) {
    pTake.mDescription = pContainer.ReadStringField("Comments", "");
    FbxTime start, stop;
    pContainer.ReadTimeSpanField("LocalTime", start, stop);
    pTake.mLocalTimeSpan.Set(start, stop);
    // Both variables still hold the local span here, and they are passed on to the next read. The
    // flag clears them first, so the local times are not carried into the reference span.
    if (pReferenceTimeDefaultsToZero) start = stop = FbxTime();
    pContainer.ReadTimeSpanField("ReferenceTime", start, stop);
    pTake.mReferenceTimeSpan.Set(start, stop);
}

}  // namespace

FbxString ReadTakeSummaries(FbxFieldContainer& c, FbxArray<FbxTakeDescriptor*>& pList,
                            const FbxTakeSummaryRules& pRules) {
    FbxString current;
    if (!c.FindField("Takes")) return current;
    if (c.EnterBlock()) {
        current = c.ReadStringField("Current", "");
        while (c.FindField("Take")) {
            auto* take = new FbxTakeDescriptor(c.TakeString());
            if (c.FieldHasBlock() && c.EnterBlock()) {
                if (c.FindField("FileName")) {
                    const FbxString fileName = c.TakeString();
                    c.CloseField();
                    bool fromTakeFile = false;
                    if (pRules.mTakeFileAllowed(fileName)) {
                        const FbxString path = c.MakeAbsolutePath(fileName);
                        FbxStatus takeStatus;
                        FbxFieldContainer takeFile(&takeStatus, false);
                        if (takeFile.OpenFile(path, nullptr, false, true)) {
                            ReadTakeTimes(takeFile, *take, pRules.mReferenceTimeDefaultsToZero);
                            takeFile.CloseFile();
                            fromTakeFile = true;
                        }
                    }
                    // Reached when the named file was refused or did not open. The times in this
                    // record are used only if the version test passes; otherwise the take is
                    // listed without times read from either place.
                    if (!fromTakeFile && c.IsVersionAtLeast2000())
                        ReadTakeTimes(c, *take, pRules.mReferenceTimeDefaultsToZero);
                } else {
                    ReadTakeTimes(c, *take, pRules.mReferenceTimeDefaultsToZero);
                }
                c.ExitBlock();
            }
            take->mImportName = take->mName;
            pList.Add(take);
            c.CloseField();
        }
        c.ExitBlock();
    }
    c.CloseField();
    // The stated current take counts only if the list holds it. With "Walk" stated but only "Run"
    // and "Jump" listed, the result is "Run"; an empty list gives an empty name.
    for (int i = 0; i < pList.GetCount(); ++i)
        if (pList[i]->mName == current) return current;
    return pList.GetCount() > 0 ? pList[0]->mName : FbxString();
}
