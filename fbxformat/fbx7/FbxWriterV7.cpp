#include "fbxformat/fbx7/FbxWriterV7.h"

#include <string>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxNumericLocaleScope.h"
#include "fbxformat/container/FbxVersionNames.h"
#include "fbxformat/fbx7/writer/FbxWriterV7Engine.h"
#include "kit/core/FbxManager.h"
#include "kit/io/FbxExporter.h"
#include "kit/io/FbxIOEvents.h"
#include "kit/io/FbxIOFileHeaderInfo.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/io/FbxPath.h"
#include "kit/scene/FbxScene.h"
#include "kit/io/FbxPathName.h"

namespace {

constexpr const char* kCacheSizeOption = "Export|AdvOptGrp|Cache|CacheSize";
constexpr const char* kCompressArraysOption = "Export|AdvOptGrp|Fbx|Compress_Arrays";
constexpr const char* kCompressMinSizeOption = "Export|AdvOptGrp|Fbx|Compress_Minsize";
constexpr const char* kCompressLevelOption = "Export|AdvOptGrp|Fbx|Compress_Level";
constexpr const char* kPasswordEnableOption = "Export|AdvOptGrp|Fbx|Password_Enable";
constexpr const char* kCollapseExternalsOption = "Export|AdvOptGrp|Fbx|COLLAPSE EXTERNALS";
constexpr const char* kPasswordOption = "Export|AdvOptGrp|Fbx|Password";
constexpr const char* kEmbeddedOption = "Export|AdvOptGrp|Fbx|EMBEDDED";
constexpr const char* kSkippedPropertiesOption = "Export|AdvOptGrp|Fbx|Embedded_Skipped_Properties";

}  // namespace

FbxWriterV7::FbxWriterV7(FbxManager& pManager, FbxExporter& pExporter, int pFileMode, int pPluginID, FbxStatus& pStatus)
    : FbxFormatWriter(pManager, pPluginID, pStatus), mExporter(pExporter), mFileMode(pFileMode) {
    SetOptionSettings(pExporter.GetIOSettings());
}

FbxWriterV7::~FbxWriterV7() = default;

int FbxWriterV7::FileVersionOf(const char* pVersionName) {
    switch (FbxVersionFromString(pVersionName)) {
        case 201100: return FBX_FILE_VERSION_7100;
        case 201200: return FBX_FILE_VERSION_7200;
        case 201300: return FBX_FILE_VERSION_7300;
        case 201400: return FBX_FILE_VERSION_7400;
        case 201600:
        case 201800: return FBX_FILE_VERSION_7500;
        // 201900, 202000, the older names and names not known.
        default: return FBX_FILE_VERSION_7700;
    }
}

int FbxWriterV7::TargetVersionOf(const char* pVersionName) {
    const int version = FbxVersionFromString(pVersionName);
    return version > 0 ? version : 202000;
}

// No file is made until the scene is written: the container writes beside
// the target and puts the file in place only when the write succeeded, so a
// failed write never replaces a file the user has.
bool FbxWriterV7::CreateByName(const char* pFileName) {
    if (!pFileName || !*pFileName) {
        GetStatus().SetCode(FbxStatus::eFailure, "No file name given");
        return false;
    }
    // Media names are written relative to the file's folder as it is now.
    mFileName = FbxPathFromCurrentFolder(pFileName);
    mStream = nullptr;
    mStreamData = nullptr;
    return true;
}

bool FbxWriterV7::CreateOnUserStream(FbxStream* pStream, void* pStreamData) {
    if (!pStream) {
        GetStatus().SetCode(FbxStatus::eFailure, "File not created");
        return false;
    }
    mFileName.Clear();
    mStream = pStream;
    mStreamData = pStreamData;
    return true;
}

bool FbxWriterV7::CloseFile() {
    if (!HasOpenFile()) {
        GetStatus().SetCode(FbxStatus::eFailure, "File not opened");
        return false;
    }
    mFileName.Clear();
    mStream = nullptr;
    mStreamData = nullptr;
    return true;
}

bool FbxWriterV7::LoadWriteSettings() {
    FbxIOSettings* settings = GetOptionSettings();
    if (!settings) return false;
    settings->SetBoolProp(kEmbeddedOption, true);
    settings->SetBoolProp(kCollapseExternalsOption, true);
    settings->SetBoolProp(kCompressArraysOption, true);
    if (FbxIOOption* skipped = settings->FindOption(kSkippedPropertiesOption)) {
        skipped->DestroyChildren();
        const char* const names[] = {"thumbnail", "DescAbsoluteURL", "DescRelativeURL"};
        for (int i = 0; i < 3; ++i) {
            FbxIOOption* name = settings->AddStringOption(skipped, FbxString::Format("#%d", i).Buffer(), "", "");
            if (name) name->SetString(names[i]);
        }
    }
    return true;
}

bool FbxWriterV7::WriteDocument(FbxDocument* pDocument) {
    if (!pDocument) {
        GetStatus().SetCode(FbxStatus::eFailure, "Invalid document handle");
        return false;
    }
    if (!HasOpenFile()) {
        GetStatus().SetCode(FbxStatus::eFailure, "File not opened");
        return false;
    }
    // A create that failed left its reason: nothing more is written.
    if (GetStatus().Error()) return false;
    FbxNumericLocaleScope locale;
    auto* scene = FbxCast<FbxScene>(pDocument);
    FbxManager* manager = pDocument->GetFbxManager();
    if (manager) manager->BroadcastEvent(FbxEventPreExport{pDocument});
    // A scene is adapted to the target while written and goes back as it
    // was however the write ends; listeners hear of the end after that.
    PrepareSceneForWrite(scene);
    struct Restoration {
        FbxWriterV7& mWriter;
        FbxScene* mScene;
        FbxManager* mManager;
        FbxDocument* mDocument;
        ~Restoration() {
            mWriter.RestoreSceneAfterWrite(mScene);
            if (mManager) mManager->BroadcastEvent(FbxEventPostExport{mDocument});
        }
    } restoration{*this, scene, manager, pDocument};
    const int version = FileVersionOf(GetTargetVersion().Buffer());
    FbxIOSettings* settings = GetOptionSettings();
    FbxStatus status;
    bool written = false;
    FbxString createdPath;
    bool createdNew = false;
    {
        // Files from 7500 on carry 64-bit record offsets; a fresh container
        // per write keeps the width matched to the version.
        FbxFieldContainer container(&status, version >= FBX_FILE_VERSION_7500);
        container.SetFbx7Mode(true);
        container.SetCacheSize(settings ? settings->GetIntProp(kCacheSizeOption, 8) : 8);
        // A creation time the host stated makes the output reproducible.
        if (const FbxIOFileHeaderInfo* header = mExporter.GetFileHeaderInfo(); header->mCreationTimeStampPresent)
            container.SetCreationTime(header->mCreationTimeStamp);
        bool created = false;
        if (mStream) {
            created = container.CreateStream(mStream, mStreamData, this, version, WritesBinary(), WritesEnciphered());
        } else {
            // The file the container makes: the name, with ".fbx" added
            // unless it ends so (or in ".tmp").
            FbxString target = mFileName;
            const FbxString extension = FbxPathUtils::GetExtensionName(target.Buffer());
            if (extension.CompareNoCase("fbx") != 0 && extension.CompareNoCase("tmp") != 0) target += ".fbx";
            const bool existed = FbxPathUtils::Exist(target.Buffer());
            created = container.CreateFileAt(mFileName.Buffer(), this, version, WritesBinary(), WritesEnciphered());
            if (created) {
                createdPath = target;
                createdNew = !existed;
            }
        }
        if (created) {
            container.SetEmbeddedFileCallback(mEmbeddedMediaHandler);
            if (scene) NotifyPluginsWriteBegin(scene);
            written = WriteInto(container, *pDocument, status, true);
            if (scene) NotifyPluginsWriteEnd(scene);
            // A failed write must not put its partial file in place of
            // the one the user has: with an error in the container's status
            // the file written beside the target is dropped at close.
            if (!written && !status.Error()) status.SetCode(FbxStatus::eFailure, "The file could not be written");
            container.CloseFile();
            container.ReportWriteFailure(status);
            written = written && !status.Error();
            if (!written && createdNew) FbxPathUtils::Delete(createdPath.Buffer());
        }
    }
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

// A written file with a note: the status tells it, the result is success.
void FbxWriterV7::PassOnWarnings() {
    if (mWarnings.Error()) GetStatus().SetCode(mWarnings.GetCode(), "%s", mWarnings.GetErrorString());
}

bool FbxWriterV7::WriteInto(FbxFieldContainer& pContainer, FbxDocument& pDocument, FbxStatus& pStatus,
                            bool pWithHeader) {
    FbxIOSettings* settings = GetOptionSettings();
    auto option = [&](const char* pName, bool pDefault) {
        return settings ? settings->GetBoolProp(pName, pDefault) : pDefault;
    };
    auto number = [&](const char* pName, int pDefault) {
        return settings ? settings->GetIntProp(pName, pDefault) : pDefault;
    };
    pContainer.SetCompressArrays(option(kCompressArraysOption, true));
    pContainer.SetCompressMinSize(number(kCompressMinSizeOption, 1024));
    pContainer.SetCompressLevel(number(kCompressLevelOption, 1));
    const FbxString password = option(kPasswordEnableOption, true) && settings
                                   ? settings->GetStringProp(kPasswordOption, "")
                                   : FbxString();
    FbxWriterV7Engine::Settings engineSettings;
    engineSettings.mFileVersion = FileVersionOf(GetTargetVersion().Buffer());
    engineSettings.mTargetVersion = TargetVersionOf(GetTargetVersion().Buffer());
    engineSettings.mIOSettings = settings;
    engineSettings.mProgress = GetProgress();
    engineSettings.mPassword = password.IsEmpty() ? nullptr : password.Buffer();
    engineSettings.mWriter = this;
    mWarnings.Clear();
    engineSettings.mWarnings = &mWarnings;
    FbxWriterV7Engine engine(pContainer, pStatus, engineSettings);
    mEngine = &engine;
    bool written = !pWithHeader || engine.EmitFileHeader(pDocument);
    // The file holds the outside objects its instances refer to; they go
    // back to their documents however the write ends.
    const bool collapse = written && option(kCollapseExternalsOption, true);
    if (collapse) written = engine.BeginCollapse(pDocument);
    written = written && engine.WriteDocument(pDocument);
    if (collapse) engine.EndCollapse();
    mEngine = nullptr;
    return written;
}

// Into a container another writer has open (a document embedded in its
// file): the sections only, no file of its own.
bool FbxWriterV7::WriteDocumentTo(FbxDocument* pDocument, FbxFieldContainer* pContainer) {
    if (!pContainer) return WriteDocument(pDocument);
    if (!pDocument) {
        GetStatus().SetCode(FbxStatus::eFailure, "Invalid document handle");
        return false;
    }
    FbxNumericLocaleScope locale;
    FbxStatus status;
    const bool written = WriteInto(*pContainer, *pDocument, status, false);
    if (!written) GetStatus().SetCode(FbxStatus::eFailure, "%s", status.Error() ? status.GetErrorString() : "");
    else PassOnWarnings();
    return written;
}

bool FbxWriterV7::WritePluginParameterObject(FbxObject* pObject) {
    if (!mEngine || !pObject) return false;
    return mEngine->EmitObjectPropertiesWithProgress(*pObject);
}
