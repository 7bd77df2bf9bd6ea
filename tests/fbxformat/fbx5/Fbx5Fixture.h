// Small FBX 5 files for the tests: ASCII texts written to a temporary file
// and imported, and scenes written as whole 5800 files by our FBX 5 writer
// and read back.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "../fbx7reader/ReaderTestSupport.h"
#include "fbxformat/fbx5/FbxWriterV5.h"
#include "kit/io/FbxExporter.h"
#include "kit/scene/FbxScene.h"

namespace fixture5 {

// The header an ASCII FBX file of the given version starts with.
inline std::string AsciiHeader(int pVersion) {
    return "; FBX 5.8.0 project file\n"
           "FBXHeaderExtension:  {\n"
           "\tFBXHeaderVersion: 1003\n"
           "\tFBXVersion: " +
           std::to_string(pVersion) +
           "\n"
           "}\n";
}

// Writes pText (a whole ASCII file) to a temporary file named pName.
inline std::filesystem::path WriteText(const std::string& pName, const std::string& pText) {
    const std::filesystem::path path = readertest::TempDir() / pName;
    std::ofstream(path, std::ios::binary) << pText;
    return path;
}

// Imports an ASCII FBX 5 text (header included) into pScene.
inline readertest::KitSession::Result ReadAscii(readertest::KitSession& pSession, const std::string& pName,
                                                const std::string& pText, FbxScene* pScene,
                                                const std::function<void(FbxImporter&)>& pBeforeImport = {}) {
    return pSession.Import(WriteText(pName, pText), pScene, pBeforeImport);
}

// Writes pScene as a whole 5800 file with our FBX 5 writer (binary unless
// pFileMode says otherwise); false, with the status in pStatus, on failure.
inline bool WriteWholeFile(readertest::KitSession& pSession, FbxScene* pScene, const std::filesystem::path& pPath,
                           int pFileMode = FbxWriterV5::eBinary, FbxStatus* pStatus = nullptr) {
    FbxExporter* exporter = FbxExporter::Create(pSession.Manager(), "");
    exporter->SetIOSettings(pSession.Settings());
    FbxStatus status;
    bool ok = false;
    {
        FbxWriterV5 writer(*pSession.Manager(), *exporter, 0, status);
        writer.SetTargetVersion("FBX53_MB55");
        writer.SetFileMode(pFileMode);
        ok = writer.CreateByName(pPath.string().c_str());
        ok = ok && writer.WriteDocument(pScene);
        ok = writer.CloseFile() && ok;
    }
    exporter->Destroy();
    if (pStatus) *pStatus = status;
    return ok;
}

// pSource written as a whole 5800 file and read back into pTarget.
inline readertest::KitSession::Result RoundTrip(readertest::KitSession& pSession, FbxScene* pSource, FbxScene* pTarget,
                                                const std::string& pName, int pFileMode = FbxWriterV5::eBinary) {
    const std::filesystem::path path = readertest::TempDir() / pName;
    FbxStatus status;
    EXPECT_TRUE(WriteWholeFile(pSession, pSource, path, pFileMode, &status)) << status.GetErrorString();
    return pSession.Import(path, pTarget);
}

}  // namespace fixture5
