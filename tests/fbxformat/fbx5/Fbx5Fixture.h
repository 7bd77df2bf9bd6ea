// Small FBX 5 files for the tests: files written field by field through
// the container (ASCII unless said otherwise) or as texts, imported through
// the importer; and scenes written as whole 5800 files by our FBX 5 writer
// and read back.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "../fbx7reader/ReaderTestSupport.h"
#include "fbxformat/fbx5/reader/FbxReaderV5.h"
#include "fbxformat/fbx5/writer/FbxWriterV5.h"
#include "kit/io/FbxExporter.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"

namespace fixture5 {

using Body = std::function<void(FbxFieldContainer&)>;

constexpr readertest::FileForm Ascii(int pVersion) { return {false, false, pVersion}; }
constexpr readertest::FileForm Binary(int pVersion) { return {true, false, pVersion}; }

// A file of that form whose main section pBody writes. The container
// writes FBX 5 files as 5800 only: other FBX 5 versions are ASCII files whose
// header is then given the version asked for.
inline std::filesystem::path Write(const std::string& pName, const readertest::FileForm& pForm, const Body& pBody) {
    const std::filesystem::path path = readertest::TempDir() / pName;
    readertest::FileForm written = pForm;
    if (pForm.mVersion < 6000 && pForm.mVersion != 5800) {
        EXPECT_FALSE(pForm.mBinary) << "binary FBX 5 fixtures are 5800 files";
        written.mVersion = 5800;
    }
    readertest::WriteFbx(path, written, pBody);
    if (written.mVersion != pForm.mVersion) {
        std::ifstream in(path, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        const std::string from = "FBXVersion: 5800";
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos);
        if (at != std::string::npos) text.replace(at, from.size(), "FBXVersion: " + std::to_string(pForm.mVersion));
        std::ofstream(path, std::ios::binary) << text;
    }
    return path;
}

// The header of an ASCII FBX 5 text of that version, for fixtures written
// as text.
inline std::string AsciiHeader(int pVersion) {
    return "; FBX 5.8.0 project file\n"
           "FBXHeaderExtension:  {\n"
           "\tFBXHeaderVersion: 1003\n"
           "\tFBXVersion: " +
           std::to_string(pVersion) +
           "\n"
           "}\n";
}

// Writes pText (a whole ASCII file, header included) to a temporary file.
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

inline void StartBlockField(FbxFieldContainer& c, const char* pName, const char* pValue = nullptr) {
    c.StartField(pName);
    if (pValue) c.PutString(pValue);
    c.StartBlock();
}

inline void EndBlockField(FbxFieldContainer& c) {
    c.FinishBlock();
    c.FinishField();
}

// The member node of that name, or null.
inline FbxNode* FindNode(FbxScene* pScene, const char* pName) {
    for (int i = 0; i < pScene->GetNodeCount(); ++i)
        if (std::string(pScene->GetNode(i)->GetName()) == pName) return pScene->GetNode(i);
    return nullptr;
}

// An FBX 5 writer as the exporter builds it; Create writes a whole file.
class Writer {
public:
    explicit Writer(readertest::KitSession& pSession, int pFileMode = FbxWriterV5::eBinary)
        : mExporter(FbxExporter::Create(pSession.Manager(), "")) {
        mExporter->SetIOSettings(pSession.Settings());
        mWriter = std::make_unique<FbxWriterV5>(*pSession.Manager(), *mExporter, 0, mStatus);
        mWriter->SetTargetVersion("FBX53_MB55");
        mWriter->SetFileMode(pFileMode);
    }
    ~Writer() {
        mWriter.reset();
        mExporter->Destroy();
    }
    FbxWriterV5& operator*() { return *mWriter; }
    FbxWriterV5* operator->() { return mWriter.get(); }
    FbxStatus& Status() { return mStatus; }

private:
    FbxExporter* mExporter;
    FbxStatus mStatus;
    std::unique_ptr<FbxWriterV5> mWriter;
};

// Writes pScene as a whole 5800 file with our FBX 5 writer; false, with the
// status in pStatus, on failure.
inline bool WriteWholeFile(readertest::KitSession& pSession, FbxScene* pScene, const std::filesystem::path& pPath,
                           int pFileMode = FbxWriterV5::eBinary, FbxStatus* pStatus = nullptr) {
    Writer writer(pSession, pFileMode);
    bool ok = writer->CreateByName(pPath.string().c_str());
    ok = ok && writer->WriteDocument(pScene);
    ok = writer->CloseFile() && ok;
    if (pStatus) *pStatus = writer.Status();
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
