// A read that fails, in every FBX version: files cut short and files
// locked with another password. The importer reaches the reader, the read
// answers false with the status of the fault, and the scene the host held is
// emptied, not read into: its objects are neither renamed by the name
// decoding nor converted by the passes that finish a good read.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Fbx5Fixture.h"
#include "kit/constraints/FbxCharacter.h"
#include "kit/io/FbxExporter.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kExportPasswordOn = "Export|AdvOptGrp|Fbx|Password_Enable";
constexpr const char* kExportPassword = "Export|AdvOptGrp|Fbx|Password";
constexpr const char* kImportPassword = "Import|AdvOptGrp|FileFormat|Fbx|Password";

enum class Version { eFbx5, eFbx6, eFbx7 };
enum class Fault { eCutShort, eWrongPassword };

// A binary file of that version holding one node, locked with "secret"
// when pLocked.
fs::path WriteFile(readertest::KitSession& pSession, Version pVersion, bool pLocked, const std::string& pName) {
    pSession.Settings()->SetBoolProp(kExportPasswordOn, pLocked);
    pSession.Settings()->SetStringProp(kExportPassword, pLocked ? "secret" : "");
    FbxScene* scene = FbxScene::Create(pSession.Manager(), "");
    scene->GetRootNode()->AddChild(FbxNode::Create(scene, "Inside"));
    const fs::path path = readertest::TempDir() / pName;
    bool written = false;
    FbxStatus status;
    if (pVersion == Version::eFbx5) {
        written = fixture5::WriteWholeFile(pSession, scene, path, FbxWriterV5::eBinary, &status);
    } else {
        FbxExporter* exporter = FbxExporter::Create(pSession.Manager(), "");
        // Writer entries: 0 FBX 7 binary, 3 FBX 6 binary.
        written = exporter->Initialize(path.string().c_str(), pVersion == Version::eFbx7 ? 0 : 3, pSession.Settings()) &&
                  exporter->Export(scene);
        status = exporter->GetStatus();
        exporter->Destroy();
    }
    EXPECT_TRUE(written) << status.GetErrorString();
    scene->Destroy();
    pSession.Settings()->SetBoolProp(kExportPasswordOn, false);
    pSession.Settings()->SetStringProp(kExportPassword, "");
    return path;
}

// Keeps the first pKept bytes of the file.
void CutShort(const fs::path& pPath, size_t pKept) {
    std::ifstream in(pPath, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    ASSERT_GT(bytes.size(), pKept);
    std::ofstream(pPath, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(pKept));
}

// The host's scene: nodes whose names the FBX 6 and FBX 5 name decoding
// would shorten to "Cube" and "Arm", and a character of the current layout
// whose numeric roll mode the legacy conversion would turn over.
void FillHostScene(FbxScene& pScene) {
    pScene.GetRootNode()->AddChild(FbxNode::Create(&pScene, "Cube_ncl1_3"));
    pScene.GetRootNode()->AddChild(FbxNode::Create(&pScene, "Arm_ncl1_lu1"));
    FbxCharacter* character = pScene.GetCharacter(pScene.AddCharacter("Hero"));
    ASSERT_NE(character, nullptr);
    character->SetVersionNumber(201650);
    FbxProperty::Create(character, FbxDoubleDT, "LeftUpLegRollMode").Set(30.0);
}

// What the host's objects were as they went: their names, and the roll
// mode of one that has it.
struct Departures {
    std::vector<std::string> mNames;
    std::vector<double> mRollModes;

    static void Record(void* pDepartures, int, const void* pObject) {
        auto& departures = *static_cast<Departures*>(pDepartures);
        const auto* object = static_cast<const FbxObject*>(pObject);
        departures.mNames.push_back(object->GetName());
        const FbxProperty mode = object->FindProperty("LeftUpLegRollMode");
        if (mode.IsValid()) departures.mRollModes.push_back(mode.Get<double>());
    }
    void Watch(FbxScene& pScene) {
        for (int i = 0; i < pScene.GetSrcObjectCount(); ++i)
            if (pScene.GetSrcObject(i)->Is<FbxNode>() || pScene.GetSrcObject(i)->Is<FbxCharacter>())
                pScene.GetSrcObject(i)->AddListener(FbxObject::eDestroyingEvent, &Record, this);
    }
};

struct Case {
    const char* mName;
    Version mVersion;
    Fault mFault;
    int mCode;
    const char* mText;  // start of the status text
};

TEST(FailedImport, EveryVersionEmptiesTheHostSceneAndConvertsNothing) {
    const Case cases[] = {
        {"FBX 5, cut short", Version::eFbx5, Fault::eCutShort, FbxStatus::eInvalidFile, "File is corrupted"},
        {"FBX 5, wrong password", Version::eFbx5, Fault::eWrongPassword, FbxStatus::ePasswordError, "Wrong password"},
        {"FBX 6, cut short", Version::eFbx6, Fault::eCutShort, FbxStatus::eInvalidFile, "File is corrupted"},
        {"FBX 6, wrong password", Version::eFbx6, Fault::eWrongPassword, FbxStatus::ePasswordError, "Wrong password"},
        {"FBX 7, cut short", Version::eFbx7, Fault::eCutShort, FbxStatus::eInvalidFile, "File is corrupted"},
        {"FBX 7, wrong password", Version::eFbx7, Fault::eWrongPassword, FbxStatus::ePasswordError, "Wrong password"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // Outlives the session, whose end destroys what the read leaves.
        Departures departures;
        readertest::KitSession session;
        const bool locked = c.mFault == Fault::eWrongPassword;
        const fs::path path = WriteFile(session, c.mVersion, locked, std::string("failed_") + std::to_string(int(c.mVersion)) + ".fbx");
        if (c.mFault == Fault::eCutShort) CutShort(path, size_t(fs::file_size(path) / 2));
        session.Settings()->SetStringProp(kImportPassword, locked ? "guess" : "");
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        FillHostScene(*scene);
        departures.Watch(*scene);

        const auto result = session.Import(path, scene);
        ASSERT_TRUE(result.mInitialized) << "the file must reach the reader: " << result.mStatus.GetErrorString();
        EXPECT_FALSE(result.mImported);
        EXPECT_EQ(result.mStatus.GetCode(), c.mCode) << result.mStatus.GetErrorString();
        EXPECT_EQ(std::string(result.mStatus.GetErrorString()).rfind(c.mText, 0), 0u) << result.mStatus.GetErrorString();

        // Emptied: the root node alone, no character; nothing renamed or
        // read into it.
        ASSERT_NE(scene->GetRootNode(), nullptr);
        EXPECT_EQ(scene->GetRootNode()->GetChildCount(), 0);
        EXPECT_EQ(scene->GetSrcObjectCount<FbxNode>(), 1);
        EXPECT_EQ(scene->GetCharacterCount(), 0);
        for (const char* name : {"Cube", "Arm", "Cube_ncl1_3", "Arm_ncl1_lu1", "Inside"})
            EXPECT_EQ(fixture5::FindNode(scene, name), nullptr) << name;
        // The host's objects went as the host made them.
        for (const char* name : {"Cube_ncl1_3", "Arm_ncl1_lu1", "Hero"})
            EXPECT_NE(std::find(departures.mNames.begin(), departures.mNames.end(), name), departures.mNames.end()) << name;
        EXPECT_EQ(departures.mRollModes, std::vector<double>{30.0});
    }
}

}  // namespace
