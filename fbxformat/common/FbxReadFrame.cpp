/*
 * Puts a setup and its undoing around a document read. The constructor lends the container and, as
 * the dialect asks, sets the locale, announces the import and swaps in the manager's reference
 * manager. Open then reaches the main section and settles the password, the caller does its
 * reading, and Finish turns what the container noted into the status and the final result. The
 * destructor undoes the setup even when Finish was never reached.
 */
#include "fbxformat/common/FbxReadFrame.h"

#include <utility>

#include "fbxformat/container/FbxFieldContainer.h"
#include "kit/core/FbxDocument.h"
#include "kit/core/FbxDocumentInfo.h"
#include "kit/core/FbxManager.h"
#include "kit/core/FbxStatus.h"
#include "kit/io/FbxIOEvents.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/io/FbxReferenceManager.h"

namespace {
constexpr const char* kPasswordOption = "Import|AdvOptGrp|FileFormat|Fbx|Password";
constexpr const char* kRelaxedCheckOption = "Import|AdvOptGrp|FileFormat|Fbx|RelaxedFbxCheck";
constexpr const char* kExtractFolderOption = "Import|IncludeGrp|EmbedTexture|ExtractFolder";

// Null and empty texts count as blank too, so callers need no check of their own.
bool IsBlank(const char* pText) {
    for (; pText && *pText; ++pText)
        if (*pText != ' ' && *pText != '\t') return false;
    return true;
}
}  // namespace

FbxFieldContainer* FbxLentContainer::Checked(FbxStatus& pStatus) const {
    if (!Get()) pStatus.SetCode(FbxStatus::eFailure, "File not opened");
    return Get();
}

FbxReadFrame::FbxReadFrame(const FbxReadFrameDialect& pDialect, const FbxReadFrameReader& pReader,
                           FbxDocument& pDocument, FbxFieldContainer* pGiven)
    : mDialect(pDialect), mReader(pReader), mDocument(pDocument), mLent(pReader.mActive, pReader.mOwn, pGiven) {
    if (mDialect.mOwnNumericLocale) mLocale.emplace();
    if (mDialect.mImportEvents)
        if (FbxManager* manager = mDocument.GetFbxManager()) manager->BroadcastEvent(FbxEventPreImport{&mDocument});
    // A nested document's read counts its own dropped links.
    if (mReader.mParentLinks) mOuterParentLinks = std::exchange(*mReader.mParentLinks, FbxParentLinks());
    // The manager's project folders place the media this read extracts; the
    // container's own reference manager comes back after the read.
    if (mLent.Get() && mDialect.mLendReferenceManager) {
        mOwnReferences = mLent.Get()->GetReferenceManager();
        mLent.Get()->SetReferenceManager(&mReader.mManager.GetReferenceManager());
    }
}

// Restore does nothing here if Finish already ran it. The reference manager is put back only at
// this point, so it stays lent until the frame is gone.
FbxReadFrame::~FbxReadFrame() {
    Restore();
    if (mLent.Get() && mDialect.mLendReferenceManager) mLent.Get()->SetReferenceManager(mOwnReferences);
}

bool FbxReadFrame::ReadBoolOption(const char* pPath, bool pDefault) const {
    return mReader.mSettings ? mReader.mSettings->GetBoolProp(pPath, pDefault) : pDefault;
}

bool FbxReadFrame::Open(SectionReady pReady, void* pContext) {
    FbxFieldContainer* lent = mLent.Checked(mReader.mStatus);
    if (!lent) return false;
    FbxFieldContainer& c = *lent;
    // Kept before OpenMainSection changes the index, because the rewind and the ready call below
    // depend on the earlier state.
    const bool wasOpen = c.GetSectionIndex() != -1;
    if (!wasOpen && !c.OpenMainSection()) {
        mReader.mStatus.SetCode(FbxStatus::eInvalidFile, "File is corrupted %s", c.GetFileName());
        return false;
    }
    // A nested read goes on from the block its caller entered.
    if (wasOpen && !IsNested()) c.RewindBlock();
    // Runs before the password is checked. Its flag is true only for a nested read that goes on
    // inside a section already open.
    if (pReady) pReady(pContext, wasOpen && IsNested());
    // A nested read never asks for a password; that is left to the outermost one.
    if (IsNested() || !c.IsPasswordLocked()) return true;
    const FbxString password = mReader.mSettings ? mReader.mSettings->GetStringProp(kPasswordOption, "") : FbxString("");
    if (c.UnlockWithPassword(password)) return true;
    mReader.mStatus.SetCode(FbxStatus::ePasswordError, "Wrong password");
    return false;
}

void FbxReadFrame::RecordMediaFolder() {
    if (!mLent.Get()) return;
    const FbxString wished = mReader.mSettings ? mReader.mSettings->GetStringProp(kExtractFolderOption, "") : FbxString("");
    const char* folder = mLent.Get()->GetMediaFolder(false, wished.IsEmpty() ? nullptr : wished.Buffer());
    if (IsBlank(folder)) return;
    // Looked up only once a folder is known, so a document without one is not given an info object
    // just for this.
    FbxDocumentInfo* info = mDocument.GetDocumentInfo();
    if (!info) {
        info = FbxDocumentInfo::Create(&mReader.mManager, "");
        mDocument.SetDocumentInfo(info);
    }
    if (info) info->EmbeddedUrl.Set(FbxString(folder));
}

void FbxReadFrame::Restore() {
    // Finish and the destructor both come here. Without the flag the second call would write the
    // outer link tally back over anything added to it since.
    if (mRestored) return;
    mRestored = true;
    if (mReader.mParentLinks) *mReader.mParentLinks = mOuterParentLinks;
    mLent.Restore();
}

bool FbxReadFrame::Finish(bool pRead) {
    // A file cut short while it was read is corrupted, whatever the read
    // made of it (a read may fail of it in many ways).
    if (mLent.Get() && mLent.Get()->ReportCutShort(mReader.mStatus)) pRead = false;
    // From here on a true pRead is taken to mean that there is a container, as Open fails without
    // one.
    if (pRead && mLent.Get()->ReportNestedTooDeep(mReader.mStatus)) pRead = false;
    if (pRead && mReader.mParentLinks) mReader.mParentLinks->Report(mReader.mStatus);
    if (pRead) mLent.Get()->ReportDroppedArrays(mReader.mStatus);
    if (pRead) mLent.Get()->ReportMediaNotes(mReader.mStatus);
    // Must follow the reports, since it replaces this read's link tally with the outer one.
    Restore();
    if (pRead && mDialect.mImportEvents)
        if (FbxManager* manager = mDocument.GetFbxManager()) manager->BroadcastEvent(FbxEventPostImport{&mDocument});
    // A read can get this far with eInvalidFile in the status. That fails the import unless the
    // relaxed check option is on; without settings the strict rule holds.
    if (pRead && !ReadBoolOption(kRelaxedCheckOption, false) && mReader.mStatus.GetCode() == FbxStatus::eInvalidFile)
        pRead = false;
    return pRead;
}
