// Writing one scene twice in one process gives the same bytes, in FBX 5, 6
// and 7 alike: nothing a write counts or numbers carries over to the next.
// The time stamp is the one part of a file that may differ; it is fixed
// here through SOURCE_DATE_EPOCH, which the writers take as the time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "CorpusFiles.h"
#include "Fbx6Written.h"
#include "SharedInputs.h"
#include "fbxformat/fbx5/writer/FbxWriterV5.h"
#include "kit/io/FbxExporter.h"
#include "kit/io/FbxIOPluginRegistry.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"

namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the life of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* pName, const char* pValue) : mName(pName) {
        if (const char* saved = std::getenv(pName)) mSaved = saved;
        Set(pValue);
    }
    ~ScopedEnvironment() { Set(mSaved ? mSaved->c_str() : nullptr); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    void Set(const char* pValue) {
#ifdef _WIN32
        _putenv_s(mName.c_str(), pValue ? pValue : "");
#else
        if (pValue)
            setenv(mName.c_str(), pValue, 1);
        else
            unsetenv(mName.c_str());
#endif
    }
    std::string mName;
    std::optional<std::string> mSaved;
};

std::string Bytes(const fs::path& pPath) {
    std::ifstream in(pPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using WriteFile = std::function<bool(readertest::KitSession&, FbxScene*, const fs::path&)>;

// Through the exporter, by the writer's description and a version.
WriteFile ByExporter(const char* pDescription, const char* pVersion) {
    return [=](readertest::KitSession& pSession, FbxScene* pScene, const fs::path& pPath) {
        const int format = pSession.Manager()->GetIOPluginRegistry()->FindWriterIDByDescription(pDescription);
        FbxExporter* exporter = FbxExporter::Create(pSession.Manager(), "");
        bool ok = exporter->Initialize(pPath.string().c_str(), format, pSession.Settings());
        if (ok && pVersion) ok = exporter->SetFileExportVersion(pVersion);
        ok = ok && exporter->Export(pScene);
        exporter->Destroy();
        return ok;
    };
}

// The whole-file FBX 5 writer, which no exporter entry offers.
bool WriteFbx5(readertest::KitSession& pSession, FbxScene* pScene, const fs::path& pPath) {
    FbxExporter* exporter = FbxExporter::Create(pSession.Manager(), "");
    exporter->SetIOSettings(pSession.Settings());
    FbxStatus status;
    bool ok = false;
    {
        FbxWriterV5 writer(*pSession.Manager(), *exporter, 0, status);
        writer.SetTargetVersion("FBX53_MB55");
        writer.SetFileMode(FbxWriterV5::eBinary);
        ok = writer.CreateByName(pPath.string().c_str()) && writer.WriteDocument(pScene);
        ok = writer.CloseFile() && ok;
    }
    exporter->Destroy();
    return ok;
}

struct Form {
    const char* mName;
    WriteFile mWrite;
};

const Form kForms[] = {
    {"FBX 7 binary", ByExporter("FBX binary (*.fbx)", nullptr)},
    {"FBX 7 ascii", ByExporter("FBX ascii (*.fbx)", nullptr)},
    {"FBX 6 binary", ByExporter("FBX 6.0 binary (*.fbx)", "FBX201000")},
    {"FBX 6 ascii", ByExporter("FBX 6.0 ascii (*.fbx)", "FBX201000")},
    // Last: the FBX 5 writer leaves its own preparation in the scene.
    {"FBX 5 binary", WriteFbx5},
};

// Writes the scene twice in every form; a line per form whose two files
// differ, or that did not write.
std::string WriteTwiceInEveryForm(readertest::KitSession& pSession, FbxScene* pScene, const std::string& pName) {
    std::string differing;
    for (const Form& form : kForms) {
        const fs::path first = readertest::TempDir() / ("repeat_1_" + pName);
        const fs::path second = readertest::TempDir() / ("repeat_2_" + pName);
        const bool written = form.mWrite(pSession, pScene, first) && form.mWrite(pSession, pScene, second);
        const std::string a = Bytes(first), b = Bytes(second);
        if (!written || a.empty()) {
            differing += pName + " as " + form.mName + ": not written\n";
        } else if (a != b) {
            size_t at = 0;
            while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
            differing += pName + " as " + form.mName + ": first difference at byte " + std::to_string(at) + "\n";
        }
        fs::remove(first);
        fs::remove(second);
    }
    return differing;
}

// A name that reads "Scene" gets a clash suffix on the way out, and so do
// repeated names: each write numbers them from the start.
TEST(RepeatableWrite, NamesMadeUniqueGetTheSameSuffixesOnEveryWrite) {
    const ScopedEnvironment fixedTime("SOURCE_DATE_EPOCH", "1700000000");
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    for (const char* name : {"Scene", "Box", "Box", "SCENE"}) scene->GetRootNode()->AddChild(FbxNode::Create(scene, name));
    EXPECT_EQ(WriteTwiceInEveryForm(session, scene, "scene_names.fbx"), "");
}

TEST(RepeatableWrite, TwoWritesOfEveryCorpusSceneGiveTheSameBytes) {
    ASSERT_TRUE(sharedinputs::Present(VANTREL_CORPUS_DIR));
    const ScopedEnvironment fixedTime("SOURCE_DATE_EPOCH", "1700000000");
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(VANTREL_CORPUS_DIR))
        if (entry.path().extension() == ".fbx" && !corpusfiles::IsFailFile(entry.path().filename().string()))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::string differing;
    int compared = 0;
    for (const fs::path& path : files) {
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        if (!session.Import(path, scene).mImported) continue;  // the readers' own tests answer for these
        differing += WriteTwiceInEveryForm(session, scene, path.filename().string());
        ++compared;
    }
    EXPECT_TRUE(differing.empty()) << differing;
    // Every FBX 7 and FBX 6 file that is not broken on purpose reads.
    EXPECT_GE(compared, corpusfiles::kFbx7Files + corpusfiles::kFbx6Files - 12);
}

}  // namespace
