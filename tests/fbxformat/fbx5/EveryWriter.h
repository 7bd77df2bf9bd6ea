// A scene written by any of the three writers, in either form: the FBX 7
// writer through the exporter, the FBX 6 and FBX 5 writers as the tests of
// their own folders drive them.
#pragma once

#include <filesystem>

#include "../fbx6writer/Fbx6Written.h"
#include "Fbx5Fixture.h"
#include "kit/io/FbxExporter.h"

namespace everywriter {

enum class Writer { eFbx7, eFbx6, eFbx5 };

struct Form {
    const char* mName;
    Writer mWriter;
    bool mBinary;
    const char* mVersion;  // FBX 7 only
};

inline bool Write(readertest::KitSession& pSession, FbxScene* pScene, const std::filesystem::path& pPath,
                  const Form& pForm, FbxStatus& pStatus) {
    switch (pForm.mWriter) {
    case Writer::eFbx7: {
        FbxExporter* exporter = FbxExporter::Create(pSession.Manager(), "");
        const bool ok = exporter->Initialize(pPath.string().c_str(), pForm.mBinary ? 0 : 1, pSession.Settings()) &&
                        exporter->SetFileExportVersion(pForm.mVersion) && exporter->Export(pScene);
        pStatus = exporter->GetStatus();
        exporter->Destroy();
        return ok;
    }
    case Writer::eFbx6: {
        const written6::Result result =
            written6::Write(pSession, pScene, pPath, pForm.mBinary ? FbxWriterV6::eBinary : FbxWriterV6::eASCII, "FBX200611");
        pStatus = result.mStatus;
        return result.mOk;
    }
    case Writer::eFbx5: {
        fixture5::Writer writer(pSession, pForm.mBinary ? FbxWriterV5::eBinary : FbxWriterV5::eASCII);
        bool ok = writer->CreateByName(pPath.string().c_str());
        ok = ok && writer->WriteDocument(pScene);
        ok = writer->CloseFile() && ok;
        pStatus = writer.Status();
        return ok;
    }
    }
    return false;
}

// pScene written to pPath in that form and read back into a new scene,
// which is answered; the read's result goes to pRead when given.
inline FbxScene* WrittenAndReadBack(readertest::KitSession& pSession, FbxScene* pScene, const std::filesystem::path& pPath,
                                    const Form& pForm, readertest::KitSession::Result* pRead = nullptr) {
    FbxStatus status;
    EXPECT_TRUE(Write(pSession, pScene, pPath, pForm, status)) << status.GetErrorString();
    FbxScene* back = FbxScene::Create(pSession.Manager(), "");
    const readertest::KitSession::Result result = pSession.Import(pPath, back);
    EXPECT_TRUE(result.mImported) << result.mStatus.GetErrorString();
    if (pRead) *pRead = result;
    return back;
}

}  // namespace everywriter
