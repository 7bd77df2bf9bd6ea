#include "fbxformat/fbx7/FbxWriterV7.h"

namespace {
constexpr const char* kNotAvailable = "Writing FBX 7 files is not available in this build";
}

FbxWriterV7::FbxWriterV7(FbxManager& pManager, FbxExporter& pExporter, int pFileMode, int pPluginID, FbxStatus& pStatus)
    : FbxFormatWriter(pManager, pPluginID, pStatus), mExporter(pExporter), mFileMode(pFileMode) {}

FbxWriterV7::~FbxWriterV7() = default;

// No file is made until the scene can be written into it: a half-written
// file must never replace one the user has.
bool FbxWriterV7::CreateByName(const char* pFileName) {
    GetStatus().SetCode(FbxStatus::eFailure, kNotAvailable);
    return false;
}

bool FbxWriterV7::CloseFile() {
    GetStatus().SetCode(FbxStatus::eFailure, "File not opened");
    return false;
}

bool FbxWriterV7::WriteDocument(FbxDocument* pDocument) {
    GetStatus().SetCode(FbxStatus::eFailure, kNotAvailable);
    return false;
}
