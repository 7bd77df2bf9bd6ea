/*
 * Writes a document to an FBX file of version 6100. CreateByName only remembers the path;
 * WriteDocument then prepares the scene, opens a container, lets an engine write the sections
 * through WriteInto, closes the file and restores the scene. WriteDocumentTo sends a document
 * through the same WriteInto into a container that is already open. Problems are gathered in local
 * statuses and passed to the writer's own status at the end, and warnings reach it only after a
 * successful write.
 */
#include "fbxformat/fbx6/writer/FbxWriterV6.h"

#include <string>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxNumericLocaleScope.h"
#include "fbxformat/fbx6/writer/FbxWriterV6Engine.h"
#include "fbxformat/fbx6/writer/FbxWriterV6Prepare.h"
#include "kit/core/FbxManager.h"
#include "kit/io/FbxExporter.h"
#include "kit/io/FbxIOEvents.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/io/FbxPath.h"
#include "kit/scene/FbxScene.h"
#include "kit/io/FbxPathName.h"

namespace {

constexpr int kFileVersion = 6100;
constexpr const char* kDefaultTarget = "FBX201000";
constexpr const char* kProperties70Target = "FBX200900v7";
constexpr const char* kCacheSizeOption = "Export|AdvOptGrp|Cache|CacheSize";
constexpr const char* kPasswordEnableOption = "Export|AdvOptGrp|Fbx|Password_Enable";
constexpr const char* kPasswordOption = "Export|AdvOptGrp|Fbx|Password";

}  // namespace

FbxWriterV6::FbxWriterV6(FbxManager& pManager, FbxExporter& pExporter, int pPluginID, FbxStatus& pStatus)
    : FbxFormatWriter(pManager, pPluginID, pStatus), mExporter(pExporter) {
    SetOptionSettings(pExporter.GetIOSettings());
}

FbxWriterV6::~FbxWriterV6() = default;

// No file is made until the scene is written: the container writes beside
// an existing target and puts the file in place only when the write
// succeeded, so a failed write never replaces a file the user has.
bool FbxWriterV6::CreateByName(const char* pFileName) {
    if (!pFileName || !*pFileName) {
        GetStatus().SetCode(FbxStatus::eFailure, "No file name given");
        return false;
    }
    // Media names are written relative to the file's folder as it is now.
    mFileName = FbxPathFromCurrentFolder(pFileName);
    return true;
}

bool FbxWriterV6::CloseFile() {
    // The name serves as the "open" mark. The file itself was already finished in WriteDocument,
    // so closing only clears the name, and a second close fails.
    if (mFileName.IsEmpty()) {
        GetStatus().SetCode(FbxStatus::eFailure, "File not opened");
        return false;
    }
    mFileName.Clear();
    return true;
}

bool FbxWriterV6::WriteDocument(FbxDocument* pDocument) {
    if (!pDocument) {
        GetStatus().SetCode(FbxStatus::eFailure, "Invalid document handle");
        return false;
    }
    if (mFileName.IsEmpty()) {
        GetStatus().SetCode(FbxStatus::eFailure, "File not opened");
        return false;
    }
    // An error left from an earlier step stops the write before any event is sent or the scene is
    // changed.
    if (GetStatus().Error()) return false;
    FbxNumericLocaleScope locale;
    auto* scene = FbxCast<FbxScene>(pDocument);
    if (GetTargetVersion().IsEmpty()) SetTargetVersion(kDefaultTarget);
    FbxManager* manager = pDocument->GetFbxManager();
    if (manager) manager->BroadcastEvent(FbxEventPreExport{pDocument});
    // Preparing changes the scene and is undone after the write, so nothing between here and
    // RestoreSceneAfterWrite may return early.
    if (scene) {
        PrepareSceneForWrite(scene);
        NotifyPluginsWriteBegin(scene);
    }

    FbxIOSettings* settings = GetOptionSettings();
    // Two statuses are kept apart: this one takes the engine's errors, fileStatus those of the
    // container.
    FbxStatus status;
    FbxStatus fileStatus;
    bool written = false;
    {
        FbxFieldContainer container(&fileStatus, false);
        container.SetCacheSize(settings ? settings->GetIntProp(kCacheSizeOption, 8) : 8);
        FbxString target = mFileName;
        const FbxString extension = FbxPathUtils::GetExtensionName(target.Buffer());
        // "scene" becomes "scene.fbx", while "scene.FBX" stays, as case is ignored. This name
        // serves only the existence check and the clean-up; CreateFile gets the name as given.
        if (extension.CompareNoCase("fbx") != 0 && extension.CompareNoCase("tmp") != 0) target += ".fbx";
        // Must be asked before the file is created, since the clean-up below deletes the target
        // only if it was not there beforehand.
        const bool existed = FbxPathUtils::Exist(target.Buffer());
        // Every target writes version 6100; the exporter learns so.
        FbxIOFileHeaderInfo* header = mExporter.GetFileHeaderInfo();
        header->mFileVersion = kFileVersion;
        header->mCreationTimeStampPresent = false;
        if (container.CreateFile(mFileName.Buffer(), this, WritesBinary(), WritesEnciphered(), header)) {
            container.SetEmbeddedFileCallback(mEmbeddedMediaHandler);
            // The summary is asked for only in binary files that are not enciphered.
            written = WriteInto(container, *pDocument, status, WritesBinary() && !WritesEnciphered());
            // With an error in the container's status the file written
            // beside the target is dropped at close.
            if (!written && !fileStatus.Error())
                fileStatus.SetCode(FbxStatus::eFailure, "%s", status.Error() ? status.GetErrorString() : "");
            container.CloseFile();
            // The engine succeeded, so an error in the container's status, which closing may have
            // added, is reported as a full disk.
            if (written && fileStatus.Error()) status.SetCode(FbxStatus::eFailure, "Out of disk space");
            container.ReportWriteFailure(status);
            // Judged only after the close, so that an error while closing also turns the result
            // into a failure.
            written = written && !fileStatus.Error();
            if (!written && !existed) FbxPathUtils::Delete(target.Buffer());
        } else {
            status = fileStatus;
        }
    }

    // Runs after failed writes as well, and after the container is gone, so the scene gets its
    // state back either way.
    if (scene) {
        NotifyPluginsWriteEnd(scene);
        RestoreSceneAfterWrite(scene);
    }
    if (manager) manager->BroadcastEvent(FbxEventPostExport{pDocument});
    if (!written) {
        if (status.Error())
            GetStatus().SetCode(status.GetCode(), "%s", status.GetErrorString());
        else
            GetStatus().SetCode(FbxStatus::eFailure, "The file could not be written");
        return false;
    }
    PassOnWarnings();
    return true;
}

// The status can hold an error code after this although the write returned true, so callers must
// go by the return value.
void FbxWriterV6::PassOnWarnings() {
    if (mWarnings.Error()) GetStatus().SetCode(mWarnings.GetCode(), "%s", mWarnings.GetErrorString());
}

bool FbxWriterV6::WriteInto(FbxFieldContainer& pContainer, FbxDocument& pDocument, FbxStatus& pStatus,
                            bool pSummary) {
    FbxIOSettings* settings = GetOptionSettings();
    const FbxString password = settings && settings->GetBoolProp(kPasswordEnableOption, true)
                                   ? settings->GetStringProp(kPasswordOption, "")
                                   : FbxString();
    FbxWriterV6Engine::Settings engineSettings;
    engineSettings.mProperties70 = GetTargetVersion() == kProperties70Target;
    engineSettings.mBooleanSmoothing = FbxWriterV6Engine::WritesBooleanSmoothing(GetTargetVersion());
    engineSettings.mIOSettings = settings;
    engineSettings.mProgress = GetProgress();
    // The pointer leads into the local string above, which is declared before the engine and so
    // outlives it.
    engineSettings.mPassword = password.IsEmpty() ? nullptr : password.Buffer();
    engineSettings.mWriter = this;
    engineSettings.mSummary = pSummary;
    // Cleared for each write, or the warnings of an earlier document would be passed on with this
    // one.
    mWarnings.Clear();
    engineSettings.mWarnings = &mWarnings;
    FbxWriterV6Engine engine(pContainer, pStatus, engineSettings);
    // Set only while the engine runs, so that WritePluginParameterObject can reach it. The engine
    // is a local object, so the pointer must be reset before the return.
    mEngine = &engine;
    const bool written = engine.WriteDocument(pDocument);
    mEngine = nullptr;
    return written;
}

// Into a container another writer has open (a document embedded in its
// file): the sections only, no file of its own and no summary.
bool FbxWriterV6::WriteDocumentTo(FbxDocument* pDocument, FbxFieldContainer* pContainer) {
    if (!pContainer) return WriteDocument(pDocument);
    if (!pDocument) {
        GetStatus().SetCode(FbxStatus::eFailure, "Invalid document handle");
        return false;
    }
    FbxNumericLocaleScope locale;
    if (GetTargetVersion().IsEmpty()) SetTargetVersion(kDefaultTarget);
    FbxStatus status;
    // Unlike WriteDocument, this path sends no events and neither prepares nor restores the scene.
    const bool written = WriteInto(*pContainer, *pDocument, status, false);
    if (!written) GetStatus().SetCode(FbxStatus::eFailure, "%s", status.Error() ? status.GetErrorString() : "");
    else PassOnWarnings();
    return written;
}

bool FbxWriterV6::WritePluginParameterObject(FbxObject* pObject) {
    // Outside a running write there is no engine, and the call returns false without setting a
    // status.
    if (!mEngine || !pObject) return false;
    return mEngine->EmitObjectProperties(*pObject);
}
