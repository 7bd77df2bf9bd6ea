// Reading a document: the sections in their fixed order, each step gated
// by the result of the steps before it.

#include <utility>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxExternalReferenceList.h"
#include "fbxformat/common/FbxReadFrame.h"
#include "fbxformat/common/FbxShadingFields.h"
#include "fbxformat/fbx7/reader/FbxReaderV7Engine.h"
#include "kit/animation/FbxTakeDescriptor.h"
#include "kit/core/FbxDocumentInfo.h"
#include "kit/core/FbxStatus.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/scene/FbxGlobalSettings.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"
#include "kit/scene/FbxSceneValidator.h"

namespace {

// The defaults are given where the options are read: shapes and animation are on, the relaxed
// check is off.
constexpr const char* kShapeOption = "Import|AdvOptGrp|FileFormat|Fbx|Shape";
constexpr const char* kAnimationOption = "Import|AdvOptGrp|FileFormat|Fbx|Animation";
constexpr const char* kRelaxedCheckOption = "Import|AdvOptGrp|FileFormat|Fbx|RelaxedFbxCheck";

}  // namespace

bool FbxReaderV7Engine::ReadDocumentFrom(FbxDocument* pDocument, FbxFieldContainer* pContainer) {
    if (!pDocument) {
        mStatus.SetCode(FbxStatus::eFailure, "Invalid document handle");
        return false;
    }
    mDocument = pDocument;
    // Null for a document that is not a scene; the scene-only steps below test this pointer.
    mScene = FbxCast<FbxScene>(pDocument);
    // Templates and ids belong to one file. Left over from an earlier read, an id could link this
    // file's records to the wrong object.
    mTemplates.DestroyTemplates();
    mIdToObject.Clear();
    FbxReadFrame frame(kFbx7ReadFrame, {mActive, mContainer.get(), mManager, mStatus, mIOSettings, &mParentLinks},
                       *pDocument, pContainer);
    bool ok = frame.Open();

    // The scene is emptied even when the frame failed to open, so a failed read does not leave the
    // old contents behind.
    if (mScene) mScene->Clear();
    // Nodes of an earlier read may be gone by now, whatever was read then.
    mModels.clear();
    mModelNameText.clear();
    if (mHeaderSceneInfo) pDocument->SetDocumentInfo(mHeaderSceneInfo.Release());

    if (mScene && ok) {
        FbxFieldContainer& c = Active();
        if (FbxFieldReadScope field(c, "GlobalSettings"); field)
            if (FbxBlockReadScope block(c); block) ParseGlobalSettings(mScene->GetGlobalSettings());
    }

    // This step registers the ids of documents and root nodes, which the connections later look
    // up.
    if (ok) ok = ParseDocumentsSection(pDocument);

    FbxExternalReferenceList references;
    // References are resolved before the objects are read, since the objects section is handed the
    // resolved list.
    if (ok) {
        ok = ParseReferencesSection(pDocument, references);
        if (ok) ResolveReferencesAcrossDocuments(references, pDocument);
    }

    std::vector<FbxString> objectTypes;
    if (ok) ok = ParseDefinitionsSection(pDocument, objectTypes);

    // The flag is false only while the objects section runs, and is set back whether or not that
    // succeeded.
    mOutsideObjects = false;
    if (ok) {
        FbxFieldContainer& c = Active();
        if (mScene) ParseSwitcherBlock(*mScene);
        c.RewindBlock();
        ok = ParseObjectsSection(pDocument, objectTypes, references);
    }
    mOutsideObjects = true;

    if (ok) {
        // Links name their ends by id, so they can be made only once the objects exist.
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
        // The cycle check needs the finished links, and runs unless the relaxed option is set; a
        // failure here fails the whole read.
        if (ok && !ReadOption(kRelaxedCheckOption, false)) {
            FbxSceneValidator validator(mScene, &mStatus);
            ok = validator.Validate(FbxSceneValidator::eCycleCheck);
        }
    }

    if (mScene && ok) FinishSceneAfterRead(*mScene);

    if (ok) {
        frame.RecordMediaFolder();
        // Names change only after every step that might fail above has passed.
        StripDocumentNamePrefixes(pDocument);
    }

    // Finish is called on failure too and has the last word on the result. The two pointers are
    // then dropped, as they are valid only during a read.
    ok = frame.Finish(ok);
    mScene = nullptr;
    mDocument = nullptr;
    return ok;
}
