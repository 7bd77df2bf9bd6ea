#include "fbxformat/fbx7/FbxWriterV7.h"

#include <clocale>
#include <string>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxVersionNames.h"
#include "fbxformat/fbx7/writer/FbxWriterV7Engine.h"
#include "kit/io/FbxIOFileHeaderInfo.h"
#include "kit/scene/FbxScene.h"

namespace {

// Numbers go out with a '.' whatever the host's locale says; the host's
// own setting comes back however the write ends.
class CNumericLocale {
public:
    CNumericLocale() {
        const char* current = std::setlocale(LC_NUMERIC, nullptr);
        mSaved = current ? current : "C";
        std::setlocale(LC_NUMERIC, "C");
    }
    ~CNumericLocale() { std::setlocale(LC_NUMERIC, mSaved.c_str()); }
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;

private:
    std::string mSaved;
};

}  // namespace

FbxWriterV7::FbxWriterV7(FbxManager& pManager, FbxExporter& pExporter, int pFileMode, int pPluginID, FbxStatus& pStatus)
    : FbxFormatWriter(pManager, pPluginID, pStatus), mExporter(pExporter), mFileMode(pFileMode) {}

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
    mFileName = pFileName;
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
    auto* scene = FbxCast<FbxScene>(pDocument);
    if (!scene) {
        GetStatus().SetCode(FbxStatus::eFailure, "Only scenes can be written to FBX 7 files");
        return false;
    }
    if (mFileName.IsEmpty()) {
        GetStatus().SetCode(FbxStatus::eFailure, "File not opened");
        return false;
    }
    CNumericLocale locale;
    const int version = FileVersionOf(GetTargetVersion().Buffer());
    FbxStatus status;
    bool written = false;
    {
        // Files from 7500 on carry 64-bit record offsets; a fresh container
        // per write keeps the width matched to the version.
        FbxFieldContainer container(&status, version >= FBX_FILE_VERSION_7500);
        container.SetFbx7Mode(true);
        FbxIOFileHeaderInfo header;
        header.mFileVersion = version;
        if (container.CreateFile(mFileName.Buffer(), this, WritesBinary(), WritesEnciphered(), &header)) {
            container.SetEmbeddedFileCallback(mEmbeddedMediaHandler);
            FbxWriterV7Engine::Settings settings;
            settings.mFileVersion = version;
            settings.mIOSettings = GetOptionSettings();
            settings.mProgress = GetProgress();
            FbxWriterV7Engine engine(container, status, settings);
            NotifyPluginsWriteBegin(scene);
            written = engine.WriteScene(*scene);
            NotifyPluginsWriteEnd(scene);
            written = container.CloseFile() && written && !status.Error();
        }
    }
    if (!written || status.Error()) {
        if (status.Error())
            GetStatus().SetCode(status.GetCode(), "%s", status.GetErrorString());
        else
            GetStatus().SetCode(FbxStatus::eFailure, "The file could not be written");
        return false;
    }
    return true;
}
