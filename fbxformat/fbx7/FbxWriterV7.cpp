#include "fbxformat/fbx7/FbxWriterV7.h"

#include <string>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxNumericLocaleScope.h"
#include "fbxformat/container/FbxVersionNames.h"
#include "fbxformat/fbx7/writer/FbxWriterV7Engine.h"
#include "kit/io/FbxExporter.h"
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

}  // namespace

FbxWriterV7::FbxWriterV7(FbxManager& pManager, FbxExporter& pExporter, int pFileMode, int pPluginID, FbxStatus& pStatus)
    : FbxFormatWriter(pManager, pPluginID, pStatus), mExporter(pExporter), mFileMode(pFileMode) {
    SetOptionSettings(pExporter.GetIOSettings());
}

FbxWriterV7::~FbxWriterV7() = default;

int FbxWriterV7::FileVersionOf(const char* pVersionName) {
    const int version = FbxVersionFromString(pVersionName);
    if (version >= 202000 || version < 0) return FBX_FILE_VERSION_7700;
    if (version >= 201600) return FBX_FILE_VERSION_7500;
    if (version >= 201400) return FBX_FILE_VERSION_7400;
    if (version >= 201300) return FBX_FILE_VERSION_7300;
    if (version >= 201200) return FBX_FILE_VERSION_7200;
    return FBX_FILE_VERSION_7100;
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
    return true;
}

bool FbxWriterV7::CloseFile() {
    if (mFileName.IsEmpty()) {
        GetStatus().SetCode(FbxStatus::eFailure, "File not opened");
        return false;
    }
    mFileName.Clear();
    return true;
}

bool FbxWriterV7::WriteDocument(FbxDocument* pDocument) {
    if (!pDocument) {
        GetStatus().SetCode(FbxStatus::eFailure, "Invalid document handle");
        return false;
    }
    if (mFileName.IsEmpty()) {
        GetStatus().SetCode(FbxStatus::eFailure, "File not opened");
        return false;
    }
    // A create that failed left its reason: nothing more is written.
    if (GetStatus().Error()) return false;
    FbxNumericLocaleScope locale;
    auto* scene = FbxCast<FbxScene>(pDocument);
    // A scene is adapted to the target while written and goes back as it
    // was however the write ends.
    PrepareSceneForWrite(scene);
    struct Restoration {
        FbxWriterV7& mWriter;
        FbxScene* mScene;
        ~Restoration() { mWriter.RestoreSceneAfterWrite(mScene); }
    } restoration{*this, scene};
    const int version = FileVersionOf(GetTargetVersion().Buffer());
    FbxIOSettings* settings = GetOptionSettings();
    auto option = [&](const char* pName, bool pDefault) {
        return settings ? settings->GetBoolProp(pName, pDefault) : pDefault;
    };
    auto number = [&](const char* pName, int pDefault) {
        return settings ? settings->GetIntProp(pName, pDefault) : pDefault;
    };
    const FbxString password = option(kPasswordEnableOption, true) && settings
                                   ? settings->GetStringProp(kPasswordOption, "")
                                   : FbxString();
    FbxStatus status;
    bool written = false;
    FbxString createdPath;
    bool createdNew = false;
    {
        // Files from 7500 on carry 64-bit record offsets; a fresh container
        // per write keeps the width matched to the version.
        FbxFieldContainer container(&status, version >= FBX_FILE_VERSION_7500);
        container.SetFbx7Mode(true);
        container.SetCacheSize(number(kCacheSizeOption, 8));
        container.SetCompressArrays(option(kCompressArraysOption, true));
        container.SetCompressMinSize(number(kCompressMinSizeOption, 1024));
        container.SetCompressLevel(number(kCompressLevelOption, 1));
        // The file the container makes: the name, with ".fbx" added unless
        // it ends so (or in ".tmp").
        FbxString target = mFileName;
        const FbxString extension = FbxPathUtils::GetExtensionName(target.Buffer());
        if (extension.CompareNoCase("fbx") != 0 && extension.CompareNoCase("tmp") != 0) target += ".fbx";
        const bool existed = FbxPathUtils::Exist(target.Buffer());
        if (container.CreateFileAt(mFileName.Buffer(), this, version, WritesBinary(), WritesEnciphered())) {
            createdPath = target;
            createdNew = !existed;
            container.SetEmbeddedFileCallback(mEmbeddedMediaHandler);
            FbxWriterV7Engine::Settings engineSettings;
            engineSettings.mFileVersion = version;
            engineSettings.mIOSettings = settings;
            engineSettings.mProgress = GetProgress();
            engineSettings.mPassword = password.IsEmpty() ? nullptr : password.Buffer();
            engineSettings.mWriter = this;
            FbxWriterV7Engine engine(container, status, engineSettings);
            mEngine = &engine;
            if (scene) NotifyPluginsWriteBegin(scene);
            written = engine.EmitFileHeader(*pDocument);
            // The file holds the outside objects its instances refer to; they
            // go back to their documents however the write ends.
            const bool collapse = written && option(kCollapseExternalsOption, true);
            if (collapse) written = engine.BeginCollapse(*pDocument);
            written = written && engine.WriteDocument(*pDocument);
            if (collapse) engine.EndCollapse();
            if (scene) NotifyPluginsWriteEnd(scene);
            mEngine = nullptr;
            // A failed write must not put its partial file in place of
            // the one the user has: with an error in the container's status
            // the file written beside the target is dropped at close.
            if (!written && !status.Error()) status.SetCode(FbxStatus::eFailure, "The file could not be written");
            container.CloseFile();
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
    return true;
}

bool FbxWriterV7::WritePluginParameterObject(FbxObject* pObject) {
    if (!mEngine || !pObject) return false;
    return mEngine->EmitObjectPropertiesWithProgress(*pObject);
}
