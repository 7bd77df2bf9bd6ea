// Helpers of the tests that write and read files in folders prepared
// beside them: scratch folders, whole-file texts, and a one-node scene
// written by the FBX 7 or the FBX 6 writer and read back.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ReaderTestSupport.h"
#include "kit/io/FbxExporter.h"
#include "kit/scene/FbxNode.h"

namespace scratch {

namespace fs = std::filesystem;

// A fresh folder of this test process.
inline fs::path Workspace(const std::string& pGroup, const std::string& pName) {
    const fs::path dir = readertest::TempDir() / pGroup / pName;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

inline std::string Text(const fs::path& pPath) {
    std::ifstream in(pPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteText(const fs::path& pPath, const std::string& pText) {
    fs::create_directories(pPath.parent_path());
    std::ofstream(pPath, std::ios::binary) << pText;
}

// A scene of one node, "Written" (or pNodeName), exported to pPath by the
// FBX 6 binary writer or the default (FBX 7 binary) one; the exporter's
// status in pStatus.
inline bool ExportSmallScene(const fs::path& pPath, bool pFbx6, FbxStatus& pStatus,
                             const char* pNodeName = "Written") {
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    scene->GetRootNode()->AddChild(FbxNode::Create(scene, pNodeName));
    FbxExporter* exporter = FbxExporter::Create(session.Manager(), "");
    const int format =
        pFbx6 ? session.Manager()->GetIOPluginRegistry()->FindWriterIDByDescription("FBX 6.0 binary (*.fbx)") : 0;
    bool ok = exporter->Initialize(pPath.string().c_str(), format, session.Settings());
    if (ok) ok = exporter->Export(scene);
    pStatus = exporter->GetStatus();
    exporter->Destroy();
    return ok;
}

// Whether the file imports as the scene ExportSmallScene writes.
inline bool ReadsBackSmallScene(const fs::path& pPath, const char* pNodeName = "Written") {
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    const auto result = session.Import(pPath, scene);
    EXPECT_TRUE(result.mImported) << result.mStatus.GetErrorString();
    return result.mImported && scene->GetRootNode()->GetChildCount() == 1 &&
           std::string(scene->GetRootNode()->GetChild(0)->GetName()) == pNodeName;
}

}  // namespace scratch
