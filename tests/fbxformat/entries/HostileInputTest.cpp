// Files that hold less than they claim or never finish their structure: an
// import either refuses them with a status that says why, or reads past
// what it must drop and says what it dropped. Nothing goes without a word.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "SharedInputs.h"
#include "StringStream.h"
#include "fbxformat/entries/FbxPluginEntries.h"
#include "kit/core/FbxManager.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/io/FbxImporter.h"
#include "kit/scene/FbxScene.h"

namespace {

struct Outcome {
    bool mImported = false;
    int mCode = 0;
    std::string mText;
    int mMeshes = 0;
    int mPoints = -1;  // of the first mesh
};

// Initialize and Import from a stream over the bytes, as a host would.
Outcome ImportBytes(const std::string& pBytes) {
    FbxManager* manager = FbxManager::Create();
    FbxIOSettings* settings = FbxIOSettings::Create(manager, "IOSRoot");
    manager->SetIOSettings(settings);
    FbxScene* scene = FbxScene::Create(manager, "");
    FbxImporter* importer = FbxImporter::Create(manager, "");
    testsupport::StringStream stream;
    stream.mBytes = pBytes;
    Outcome outcome;
    outcome.mImported = importer->Initialize(&stream, nullptr, -1, settings) && importer->Import(scene);
    outcome.mCode = importer->GetStatus().GetCode();
    outcome.mText = importer->GetStatus().GetErrorString();
    outcome.mMeshes = scene->GetMemberCount<FbxMesh>();
    if (outcome.mMeshes > 0) outcome.mPoints = scene->GetMember<FbxMesh>(0)->GetControlPointsCount();
    importer->Destroy();
    manager->Destroy();
    return outcome;
}

// Initialize and Import from a file on disk holding the bytes.
Outcome ImportFile(const std::string& pBytes, const std::string& pName) {
    const std::filesystem::path folder = std::filesystem::path(VANTREL_TEST_TMP) / std::to_string(getpid());
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / pName;
    std::ofstream(path, std::ios::binary).write(pBytes.data(), std::streamsize(pBytes.size()));
    FbxManager* manager = FbxManager::Create();
    FbxIOSettings* settings = FbxIOSettings::Create(manager, "IOSRoot");
    manager->SetIOSettings(settings);
    FbxScene* scene = FbxScene::Create(manager, "");
    FbxImporter* importer = FbxImporter::Create(manager, "");
    Outcome outcome;
    outcome.mImported = importer->Initialize(path.string().c_str(), -1, settings) && importer->Import(scene);
    outcome.mCode = importer->GetStatus().GetCode();
    outcome.mText = importer->GetStatus().GetErrorString();
    importer->Destroy();
    manager->Destroy();
    std::filesystem::remove(path);
    return outcome;
}

std::string ReadAll(const std::filesystem::path& pPath) {
    std::ifstream file(pPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool StartsWith(const std::string& pText, const std::string& pStart) { return pText.rfind(pStart, 0) == 0; }

const std::string kHeader7 = R"(; FBX 7.4.0 project file
; ----------------------------------------------------

FBXHeaderExtension:  {
	FBXHeaderVersion: 1003
	FBXVersion: 7400
}
)";

// One mesh on one model; the mesh's points are given by pVertices.
std::string MeshFile(const std::string& pVertices) {
    return kHeader7 + R"(Definitions:  {
	Version: 100
	Count: 2
	ObjectType: "Geometry" {
		Count: 1
	}
	ObjectType: "Model" {
		Count: 1
	}
}
Objects:  {
	Geometry: 100, "Geometry::Tri", "Mesh" {
		Vertices: )" + pVertices + R"(
		GeometryVersion: 124
	}
	Model: 200, "Model::Tri", "Mesh" {
		Version: 232
	}
}
Connections:  {
	C: "OO",100,200
	C: "OO",200,0
}
)";
}

class HostileInput : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InstallFbxPluginEntries(); }
};

TEST_F(HostileInput, ArraysThatCannotBeDecodedAreDroppedWithAWarning) {
    struct Case {
        const char* mWhat;
        std::string mVertices;
        int mCode;
        const char* mText;
        int mPoints;
    };
    const char* const kDropped = "1 undecodable array dropped, the first in \"Vertices\" (invalid data)";
    const Case cases[] = {
        {"nine values, as stated", "*9 {\n\t\t\ta: 0,0,0,1,0,0,0,1,0\n\t\t}", 0, "", 3},
        {"an empty array states none", "*0 {\n\t\t\ta: \n\t\t}", 0, "", 0},
        {"more values stated than the text can hold", "*900000 {\n\t\t\ta: 0,0,0,1,0,0,0,1,0\n\t\t}",
         FbxStatus::eInvalidParameter, kDropped, 0},
        {"fewer values than stated", "*12 {\n\t\t\ta: 0,0,0,1,0,0,0,1,0\n\t\t}", FbxStatus::eInvalidParameter,
         kDropped, 0},
        {"a negative count", "*-9 {\n\t\t\ta: 0,0,0,1,0,0,0,1,0\n\t\t}", FbxStatus::eInvalidParameter, kDropped, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        const Outcome outcome = ImportBytes(MeshFile(c.mVertices));
        EXPECT_TRUE(outcome.mImported) << outcome.mText;
        EXPECT_EQ(outcome.mCode, c.mCode);
        EXPECT_EQ(outcome.mText, c.mText);
        EXPECT_EQ(outcome.mMeshes, 1);
        EXPECT_EQ(outcome.mPoints, c.mPoints);
    }
}

TEST_F(HostileInput, AFileWhoseBlocksNeverCloseIsCorrupted) {
    std::string file = kHeader7 + "Objects:  {\n";
    for (int i = 0; i < 100000; ++i) file += "\tModel: {\n";
    const Outcome outcome = ImportBytes(file);
    EXPECT_FALSE(outcome.mImported);
    EXPECT_EQ(outcome.mCode, FbxStatus::eInvalidFile);
    EXPECT_TRUE(StartsWith(outcome.mText, "File is corrupted")) << outcome.mText;
}

// The depth of blocks open at each byte of an ASCII file: what a cut there
// leaves open. Quoted texts and comments hold no braces.
std::vector<int> OpenDepths(const std::string& pText) {
    std::vector<int> depths(pText.size() + 1, 0);
    int depth = 0;
    bool quoted = false, comment = false, lineStart = true;
    for (size_t i = 0; i < pText.size(); ++i) {
        depths[i] = depth;
        const char c = pText[i];
        if (c == '\n') {
            quoted = comment = false;
            lineStart = true;
            continue;
        }
        if (comment) continue;
        if (quoted) {
            quoted = c != '"';
            continue;
        }
        if (c == ';' && lineStart) comment = true;
        else if (c == '"') quoted = true;
        else if (c == '{') ++depth;
        else if (c == '}') --depth;
        if (c != ' ' && c != '\t' && c != '\r') lineStart = false;
    }
    depths[pText.size()] = depth;
    return depths;
}

TEST_F(HostileInput, AnAsciiFileCutShortIsCorruptedInEveryVersion) {
    const char* const files[] = {"b_cube_anim_5800_ascii.fbx", "a_absolute_texture_6100_ascii.fbx",
                                 "a_axes_7700_ascii.fbx"};
    std::vector<std::pair<std::string, std::string>> texts;
    for (const char* name : files) {
        const auto path = sharedinputs::CorpusFile(name);
        ASSERT_TRUE(sharedinputs::Present(path));
        texts.emplace_back(name, ReadAll(path));
    }
    texts.emplace_back("hand-written 7.4", MeshFile("*9 {\n\t\t\ta: 0,0,0,1,0,0,0,1,0\n\t\t}"));
    for (const auto& [name, text] : texts) {
        ASSERT_TRUE(ImportBytes(text).mImported) << name << " whole";
        const std::vector<int> depths = OpenDepths(text);
        // Cuts spread over the file, from just after the header on; a cut
        // between top-level blocks leaves a shorter file that is whole,
        // which no reader can tell from one written so.
        const size_t from = text.find("FBXHeaderExtension");
        ASSERT_NE(from, std::string::npos) << name;
        constexpr int kCuts = 40;
        int checked = 0;
        for (int i = 1; i < kCuts; ++i) {
            const size_t cut = from + (text.size() - from) * size_t(i) / kCuts;
            if (depths[cut] == 0) continue;
            ++checked;
            const Outcome outcome = ImportBytes(text.substr(0, cut));
            EXPECT_FALSE(outcome.mImported) << name << " cut at " << cut;
            EXPECT_EQ(outcome.mCode, FbxStatus::eInvalidFile) << name << " cut at " << cut << ": " << outcome.mText;
            EXPECT_TRUE(StartsWith(outcome.mText, "File is corrupted")) << name << " cut at " << cut << ": "
                                                                          << outcome.mText;
        }
        EXPECT_GT(checked, kCuts / 2) << name;
    }
}

// Records nested deeper than its writer could keep: their offsets point
// past the file. A damaged file, not one of another kind.
TEST_F(HostileInput, ABinaryFileNestedTooDeepIsCorrupted) {
    const auto path = sharedinputs::CorpusFile("s_node_depth_fail_7400_binary.fbx");
    ASSERT_TRUE(sharedinputs::Present(path));
    const Outcome outcome = ImportBytes(ReadAll(path));
    EXPECT_FALSE(outcome.mImported);
    EXPECT_EQ(outcome.mCode, FbxStatus::eInvalidFile);
    EXPECT_TRUE(StartsWith(outcome.mText, "File is corrupted")) << outcome.mText;
}


// A binary FBX 7.4 file written record by record: each record's end offset
// is where it truly ends, so the file is whole however deep it nests.
struct Record {
    std::string mName;
    std::string mValues;  // typed values, as stored
    int mValueCount = 0;
    std::vector<Record> mChildren;
};

std::string IntValue(int32_t pValue) {
    std::string bytes(1, 'I');
    for (int i = 0; i < 4; ++i) bytes += char((uint32_t(pValue) >> (8 * i)) & 0xff);
    return bytes;
}

void AppendUint32(std::string& pOut, uint32_t pValue) {
    for (int i = 0; i < 4; ++i) pOut += char((pValue >> (8 * i)) & 0xff);
}

void AppendRecord(std::string& pOut, const Record& pRecord) {
    const size_t start = pOut.size();
    AppendUint32(pOut, 0);  // end, set below
    AppendUint32(pOut, uint32_t(pRecord.mValueCount));
    AppendUint32(pOut, uint32_t(pRecord.mValues.size()));
    pOut += char(pRecord.mName.size());
    pOut += pRecord.mName + pRecord.mValues;
    for (const Record& child : pRecord.mChildren) AppendRecord(pOut, child);
    if (!pRecord.mChildren.empty()) pOut.append(13, '\0');
    const uint32_t end = uint32_t(pOut.size());
    for (int i = 0; i < 4; ++i) pOut[start + size_t(i)] = char((end >> (8 * i)) & 0xff);
}

std::string BinaryFile(const std::vector<Record>& pTop) {
    std::string out("Kaydara FBX Binary  ", 20);
    out += std::string("\0\x1a\0", 3);
    AppendUint32(out, 7400);
    for (const Record& record : pTop) AppendRecord(out, record);
    out.append(13, '\0');
    return out;
}

std::string StringValue(const std::string& pText) {
    std::string bytes(1, 'S');
    AppendUint32(bytes, uint32_t(pText.size()));
    return bytes + pText;
}

// A reference whose document path nests one "Document" block per level,
// pLevels of them: as binary FBX 7.4, or as text of the given version.
std::string DeepReferenceBinary(int pLevels) {
    Record top{"Document", StringValue("d0"), 1, {}};
    Record* last = &top;
    for (int i = 1; i < pLevels; ++i) {
        last->mChildren.push_back(Record{"Document", StringValue("d" + std::to_string(i)), 1, {}});
        last = &last->mChildren.back();
    }
    const Record header{"FBXHeaderExtension", "", 0,
                        {Record{"FBXHeaderVersion", IntValue(1003), 1, {}}, Record{"FBXVersion", IntValue(7400), 1, {}}}};
    // Moved into place, never copied: a copy recurses once per level, and
    // thousands of levels overflow the stack of an unoptimised build.
    Record reference{"Reference", StringValue("r") + StringValue("External"), 2, {}};
    reference.mChildren.push_back(Record{"Object", StringValue("o"), 1, {}});
    reference.mChildren.push_back(std::move(top));
    std::vector<Record> file(2);
    file[0] = header;
    file[1] = Record{"References", "", 0, {}};
    file[1].mChildren.push_back(std::move(reference));
    return BinaryFile(file);
}

std::string DeepReferenceText(int pLevels, const char* pVersion, int pVersionNumber) {
    std::string file = std::string("; FBX ") + pVersion + " project file\n\nFBXHeaderExtension:  {\n" +
                       "\tFBXHeaderVersion: 1003\n\tFBXVersion: " + std::to_string(pVersionNumber) +
                       "\n}\nReferences:  {\n\tReference: \"r\", \"External\" {\n\t\tObject: \"o\"\n";
    for (int i = 0; i < pLevels; ++i) file += "Document: \"d" + std::to_string(i) + "\" {\n";
    for (int i = 0; i < pLevels; ++i) file += "}\n";
    return file + "\t}\n}\n";
}

// A whole file whose blocks nest deeper than the readers go, where a reader
// walks them: refused as corrupted, with a text that says why. The same
// path within the limit reads.
TEST_F(HostileInput, AFileNestedDeeperThanTheReaderGoesSaysSo) {
    struct Case {
        const char* mWhat;
        std::string (*mFile)(int);
    };
    const Case cases[] = {
        {"binary 7.4", DeepReferenceBinary},
        {"ASCII 7.4", [](int pLevels) { return DeepReferenceText(pLevels, "7.4.0", 7400); }},
        {"ASCII 6.1", [](int pLevels) { return DeepReferenceText(pLevels, "6.1.0", 6100); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mWhat);
        const Outcome within = ImportBytes(c.mFile(150));
        EXPECT_TRUE(within.mImported) << within.mText;
        EXPECT_EQ(within.mText.find("nested"), std::string::npos) << within.mText;
        for (const int levels : {300, 5000}) {
            const Outcome outcome = ImportBytes(c.mFile(levels));
            EXPECT_FALSE(outcome.mImported) << levels;
            EXPECT_EQ(outcome.mCode, FbxStatus::eInvalidFile) << levels;
            EXPECT_EQ(outcome.mText, "File is corrupted: blocks nested deeper than 200 levels") << levels;
        }
    }
}

// A binary file that ends right after its 27-byte header, or a few bytes
// into the record after it (a save or a download that stopped there), is
// corrupted in every version, read from a stream or from disk.
TEST_F(HostileInput, ABinaryFileThatEndsAfterItsHeaderIsCorrupted) {
    const int versions[] = {3000, 5000, 5800, 6100, 7100, 7200, 7300, 7400, 7500, 7600, 7700};
    for (const int version : versions) {
        std::string header("Kaydara FBX Binary  ", 20);
        header += std::string("\0\x1a\0", 3);
        AppendUint32(header, uint32_t(version));
        // What would follow: the header extension's record, its header
        // words as wide as the version's.
        const bool wide = version >= 7500;
        std::string record;
        for (int word = 0; word < 3; ++word) {
            AppendUint32(record, word == 0 ? 600u : 0u);
            if (wide) AppendUint32(record, 0);
        }
        record += char(18);
        record += "FBXHeaderExtension";
        const size_t headerBytes = wide ? 25 : 13;
        for (const size_t kept : {size_t(0), size_t(1), size_t(4), headerBytes - 1, headerBytes + 5}) {
            const std::string bytes = header + record.substr(0, kept);
            const std::string what = std::to_string(version) + " and " + std::to_string(kept) + " bytes";
            for (const bool onDisk : {false, true}) {
                SCOPED_TRACE(what + (onDisk ? ", on disk" : ", from a stream"));
                const Outcome outcome = onDisk ? ImportFile(bytes, "header-" + std::to_string(version) + ".fbx")
                                               : ImportBytes(bytes);
                EXPECT_FALSE(outcome.mImported);
                EXPECT_EQ(outcome.mCode, FbxStatus::eInvalidFile) << outcome.mText;
                EXPECT_TRUE(StartsWith(outcome.mText, "File is corrupted")) << outcome.mText;
            }
        }
    }
}

}  // namespace
