// Reading a document: the sections in their fixed order, each step gated
// by the result of the steps before it.

#include <utility>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/common/FbxExternalReferenceList.h"
#include "fbxformat/common/FbxShadingFields.h"
#include "fbxformat/fbx7/reader/FbxReaderV7Engine.h"
#include "kit/animation/FbxTakeDescriptor.h"
#include "kit/core/FbxDocumentInfo.h"
#include "kit/core/FbxManager.h"
#include "kit/core/FbxStatus.h"
#include "kit/io/FbxIOEvents.h"
#include "kit/io/FbxReferenceManager.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/scene/FbxGlobalSettings.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"
#include "kit/scene/FbxSceneValidator.h"

namespace {

constexpr const char* kPasswordOption = "Import|AdvOptGrp|FileFormat|Fbx|Password";
constexpr const char* kShapeOption = "Import|AdvOptGrp|FileFormat|Fbx|Shape";
constexpr const char* kAnimationOption = "Import|AdvOptGrp|FileFormat|Fbx|Animation";
constexpr const char* kRelaxedCheckOption = "Import|AdvOptGrp|FileFormat|Fbx|RelaxedFbxCheck";
constexpr const char* kExtractFolderOption = "Import|IncludeGrp|EmbedTexture|ExtractFolder";

bool IsBlank(const char* pText) {
    for (; pText && *pText; ++pText)
        if (*pText != ' ' && *pText != '\t') return false;
    return true;
}

}  // namespace

bool FbxReaderV7Engine::ReadDocumentFrom(FbxDocument* pDocument, FbxFieldContainer* pContainer) {
    if (!pDocument) {
        mStatus.SetCode(FbxStatus::eFailure, "Invalid document handle");
        return false;
    }
    bool ok = true;
    mDocument = pDocument;
    mScene = FbxCast<FbxScene>(pDocument);
    FbxManager* manager = pDocument->GetFbxManager();
    if (manager) manager->BroadcastEvent(FbxEventPreImport{pDocument});

    mTemplates.DestroyTemplates();
    mIdToObject.Clear();
    // A nested document's read counts its own dropped links.
    const FbxParentLinks outerParentLinks = std::exchange(mParentLinks, FbxParentLinks());

    FbxFieldContainer* own = mContainer.get();
    mActive = pContainer ? pContainer : own;
    if (!mActive) {
        mStatus.SetCode(FbxStatus::eFailure, "File not opened");
        ok = false;
    }
    // The manager's project folders place the media this read extracts; the
    // container's own reference manager comes back after the read.
    FbxFieldContainer* const lent = mActive;
    FbxReferenceManager* const ownReferences = lent ? lent->GetReferenceManager() : nullptr;
    if (lent) lent->SetReferenceManager(&mManager.GetReferenceManager());

    if (ok) {
        FbxFieldContainer& c = Active();
        bool opened = true;
        if (c.GetSectionIndex() == -1) {
            opened = c.OpenMainSection();
            if (!opened) {
                mStatus.SetCode(FbxStatus::eInvalidFile, "File is corrupted %s", c.GetFileName());
                ok = false;
            }
        } else if (!pContainer) {
            c.RewindBlock();
        }
        if (opened && !pContainer && c.IsPasswordLocked() &&
            !c.UnlockWithPassword(ReadStringOption(kPasswordOption, ""))) {
            mStatus.SetCode(FbxStatus::ePasswordError, "Wrong password");
            ok = false;
        }
    }

    if (mScene) mScene->Clear();
    // Nodes of an earlier read may be gone by now, whatever was read then.
    mModels.clear();
    mModelNameText.clear();
    if (mHeaderSceneInfo) pDocument->SetDocumentInfo(mHeaderSceneInfo.Release());

    if (mScene && ok) {
        FbxFieldContainer& c = Active();
        if (c.FindField("GlobalSettings")) {
            if (c.EnterBlock()) {
                ParseGlobalSettings(mScene->GetGlobalSettings());
                c.ExitBlock();
            }
            c.CloseField();
        }
    }

    if (ok) ok = ParseDocumentsSection(pDocument);

    FbxExternalReferenceList references;
    if (ok) {
        ok = ParseReferencesSection(pDocument, references);
        if (ok) ResolveReferencesAcrossDocuments(references, pDocument);
    }

    std::vector<FbxString> objectTypes;
    if (ok) ok = ParseDefinitionsSection(pDocument, objectTypes);

    mOutsideObjects = false;
    if (ok) {
        FbxFieldContainer& c = Active();
        if (mScene) ParseSwitcherBlock(*mScene);
        c.RewindBlock();
        ok = ParseObjectsSection(pDocument, objectTypes, references);
    }
    mOutsideObjects = true;

    if (ok) {
        ParseConnectionsSection(pDocument);
        ChooseDefaultNodeAttributes();
        // Every stack gets its first layer and the scene its current stack.
        if (mScene) FinishAnimationAfterRead(*mScene);
        if (ReadOption(kAnimationOption, true) && mTakeList.GetCount() > 0) {
            ok = ParseTakesSection(pDocument);
            if (ok && mScene) BindCurveNodesToPropertyTypes(*mScene);
        }
        if (ok && mScene) {
            if (ReadOption(kShapeOption, true)) FinishShapeImport(pDocument);
            ApplyLegacyTextureAlphas(pDocument);
            CheckClusterIndexes(pDocument);
        }
        if (ok) ok = ParseEmbeddingSection(pDocument);
        if (ok && ExtractMediaOptionOn() && !Active().HasEmbeddedFileCallback())
            FbxRepointTexturesAtMedia(Active(), *pDocument);
        if (ok && !ReadOption(kRelaxedCheckOption, false)) {
            FbxSceneValidator validator(mScene, &mStatus);
            ok = validator.Validate(FbxSceneValidator::eCycleCheck);
        }
    }

    if (mScene && ok) FinishSceneAfterRead(*mScene);

    if (ok) {
        const FbxString extractFolder = ReadStringOption(kExtractFolderOption, "");
        const char* folder = Active().GetMediaFolder(false, extractFolder.IsEmpty() ? nullptr : extractFolder.Buffer());
        if (!IsBlank(folder)) {
            FbxDocumentInfo* info = pDocument->GetDocumentInfo();
            if (!info) {
                info = FbxDocumentInfo::Create(&mManager, "");
                pDocument->SetDocumentInfo(info);
            }
            if (info) info->EmbeddedUrl.Set(FbxString(folder));
        }
        StripDocumentNamePrefixes(pDocument);
    }

    if (ok && Active().ReportNestedTooDeep(mStatus)) ok = false;
    if (ok) mParentLinks.Report(mStatus);
    if (ok) Active().ReportDroppedArrays(mStatus);
    mParentLinks = outerParentLinks;
    mActive = own;
    if (ok && manager) manager->BroadcastEvent(FbxEventPostImport{pDocument});
    mScene = nullptr;
    mDocument = nullptr;
    if (ok && !ReadOption(kRelaxedCheckOption, false) && mStatus.GetCode() == FbxStatus::eInvalidFile) ok = false;
    if (lent) lent->SetReferenceManager(ownReferences);
    return ok;
}
