// Helpers of the tests that write and read files in folders prepared
// beside them: scratch folders, whole-file texts, a one-node scene written
// by the FBX 7 or the FBX 6 writer and read back, and files of videos whose
// embedded content is written piece by piece.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "Fbx6Fixture.h"
#include "ReaderTestSupport.h"
#include "kit/io/FbxExporter.h"
#include "kit/scene/FbxNode.h"
#include "kit/shading/FbxMediaClip.h"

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

// Base64 with '=' padding, written out here so that a test can spoil it.
inline std::string Base64(const std::string& pBytes) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t i = 0; i < pBytes.size(); i += 3) {
        uint32_t group = uint32_t(uint8_t(pBytes[i])) << 16;
        if (i + 1 < pBytes.size()) group |= uint32_t(uint8_t(pBytes[i + 1])) << 8;
        if (i + 2 < pBytes.size()) group |= uint8_t(pBytes[i + 2]);
        for (size_t k = 0; k < 4; ++k)
            text += i + k <= pBytes.size() ? kLetters[(group >> (18 - 6 * k)) & 63] : '=';
    }
    return text;
}

// A video as a file stores it: its name, its stored path, and its content
// in pieces, one value each. In text files a piece is Base64, and the piece
// mSpoiled (when not -1) has its fifth letter replaced by one outside the
// alphabet.
struct StoredClip {
    std::string mName;
    std::string mPath;
    std::vector<std::string> mPieces;
    int mSpoiled = -1;
};

// A file of the given form (FBX 7 or FBX 6 by its version) holding only the
// videos, each with its "Content".
inline void WriteClips(const fs::path& pPath, const readertest::FileForm& pForm, const std::vector<StoredClip>& pClips) {
    const bool fbx6 = pForm.mVersion < 7000;
    auto content = [&](FbxFieldContainer& c, const StoredClip& pClip) {
        c.StartField("Content");
        for (size_t i = 0; i < pClip.mPieces.size(); ++i) {
            const std::string& piece = pClip.mPieces[i];
            if (pForm.mBinary) {
                c.PutRawBytes(piece.data(), int(piece.size()));
                continue;
            }
            std::string text = Base64(piece);
            if (int(i) == pClip.mSpoiled && text.size() > 4) text[4] = '*';
            c.PutString(text.c_str());
        }
        c.FinishField();
    };
    readertest::WriteFbx(pPath, pForm, [&](FbxFieldContainer& c) {
        if (fbx6) {
            fixture6::Definitions(c, {"Video"});
        } else {
            readertest::WriteObjectTypes(c, {"Video"});
        }
        readertest::StartBlockField(c, "Objects");
        int64_t id = 100;
        for (const StoredClip& clip : pClips) {
            if (fbx6) {
                fixture6::Object(c, "Video", ("Video::" + clip.mName).c_str(), "Clip", [&](FbxFieldContainer& b) {
                    fixture6::Properties(b, [&](FbxFieldContainer& p) {
                        fixture6::StartProperty(p, "Path", "KString", "");
                        p.PutString(clip.mPath.c_str());
                        p.FinishField();
                    });
                    content(b, clip);
                });
                continue;
            }
            readertest::WriteObjectRecord(c, "Video", id++, clip.mName.c_str(), "Clip", [&](FbxFieldContainer& b) {
                readertest::StartBlockField(b, "Properties70");
                readertest::StartP(b, "Path", "KString", "XRefUrl", "");
                b.PutString(clip.mPath.c_str());
                b.FinishField();
                readertest::EndBlockField(b);
                content(b, clip);
            });
        }
        readertest::EndBlockField(c);
    });
}

// The videos of a scene by name.
inline std::map<std::string, FbxVideo*> VideosByName(FbxScene* pScene) {
    std::map<std::string, FbxVideo*> videos;
    for (int i = 0; i < pScene->GetSrcObjectCount<FbxVideo>(); ++i) {
        FbxVideo* video = pScene->GetSrcObject<FbxVideo>(i);
        videos[video->GetName()] = video;
    }
    return videos;
}

}  // namespace scratch
