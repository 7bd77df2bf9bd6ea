#include "fbxformat/fbx6/FbxWriterV6.h"

namespace {
constexpr const char* kNotAvailable = "Writing FBX 6 files is not available in this build";
}

FbxWriterV6::FbxWriterV6(FbxManager& pManager, FbxExporter& pExporter, int pPluginID, FbxStatus& pStatus)
    : FbxFormatWriter(pManager, pPluginID, pStatus), mExporter(pExporter) {}

FbxWriterV6::~FbxWriterV6() = default;

// No file is made until the scene can be written into it: a half-written
// file must never replace one the user has.
bool FbxWriterV6::CreateByName(const char* pFileName) {
    GetStatus().SetCode(FbxStatus::eFailure, kNotAvailable);
    return false;
}

bool FbxWriterV6::CloseFile() {
    GetStatus().SetCode(FbxStatus::eFailure, "File not opened");
    return false;
}

bool FbxWriterV6::WriteDocument(FbxDocument* pDocument) {
    GetStatus().SetCode(FbxStatus::eFailure, kNotAvailable);
    return false;
}
