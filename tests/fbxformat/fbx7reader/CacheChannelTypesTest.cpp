// Vertex-cache deformers take their channel type from the cache file their
// cache names, in files of every version: hand-written FBX 7, FBX 6 and
// FBX 5 texts whose caches name a description beside the file with the
// separators of another system, and the corpus files with a real cache
// folder copied to the name they give.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "SharedInputs.h"
#include "kit/deformers/FbxCache.h"
#include "kit/deformers/FbxVertexCacheDeformer.h"
#include "kit/scene/FbxScene.h"

namespace {

namespace fs = std::filesystem;

// Channels of the description, by what their data stand for.
constexpr const char* kDescription =
    "<?xml version=\"1.0\"?>\n"
    "<!DOCTYPE cache>\n"
    "<shapeCache>\n"
    "  <cacheType Type=\"OneFile\" Format=\"mcc\"/>\n"
    "  <!-- one channel per rule -->\n"
    "  <Channels>\n"
    "    <channel0 ChannelName=\"pos\" ChannelType=\"FloatVectorArray\" ChannelInterpretation=\"positions\"/>\n"
    "    <channel1 ChannelName=\"nrm\" ChannelType=\"FloatVectorArray\" ChannelInterpretation=\"Normals\"/>\n"
    "    <channel2 ChannelName=\"bin\" ChannelType=\"FloatVectorArray\" ChannelInterpretation=\"Binormals\"/>\n"
    "    <channel3 ChannelName=\"uvs\" ChannelType=\"FloatArray\" ChannelInterpretation=\"map1 UV\"/>\n"
    "    <channel4 ChannelName=\"tan\" ChannelType=\"FloatVectorArray\" ChannelInterpretation=\"TANGENTS\"/>\n"
    "    <channel5 ChannelName=\"mix\" ChannelType=\"FloatVectorArray\" ChannelInterpretation=\"PositionNormal\"/>\n"
    "    <channel6 ChannelName=\"vel\" ChannelType=\"FloatVectorArray\" ChannelInterpretation=\"velocity\"/>\n"
    "    <channel7 ChannelName=\"cdt\" ChannelType=\"FloatVectorArray\" ChannelInterpretation=\"&lt;normals&gt;\"/>\n"
    "  </Channels>\n"
    "</shapeCache>\n";

// A deformer: its channel, the type the file gives it, the type expected
// after the read, and whether its cache file exists.
struct Rule {
    const char* mChannel;
    int mStated;
    int mExpected;
    bool mCacheFound = true;
};

const Rule kRules[] = {
    {"pos", 5, 0},
    {"pos", 0, 0},
    {"nrm", 0, 1},
    {"nrm", 4, 1},
    // "Binormals" holds "normal" too: 4, not 1.
    {"bin", 0, 4},
    {"bin", 4, 4},
    {"uvs", 0, 2},
    {"tan", 0, 3},
    // Positions already: the position rule passes to the normal one.
    {"mix", 0, 1},
    {"mix", 3, 0},
    // No rule applies; no such channel; no such file: the type stays.
    {"vel", 3, 3},
    {"absent", 2, 2},
    {"nrm", 3, 3, false},
    // Entities decoded before the rules look.
    {"cdt", 0, 1},
};

std::string DeformerName(size_t pIndex) { return "deformer" + std::to_string(pIndex); }

// The cache names its file as another system wrote it: relative with a
// backslash, and an absolute name that does not exist here.
std::string CacheFileName(bool pFound) { return pFound ? "scene_fpc\\shape.xml" : "scene_fpc\\missing.xml"; }

std::string Fbx7Text() {
    std::string text =
        "; FBX 7.5.0 project file\n"
        "FBXHeaderExtension:  {\n\tFBXHeaderVersion: 1003\n\tFBXVersion: 7500\n}\n"
        "Definitions:  {\n\tVersion: 100\n"
        "\tObjectType: \"Deformer\" {\n\t\tCount: 1\n\t}\n"
        "\tObjectType: \"Cache\" {\n\t\tCount: 2\n\t}\n}\n"
        "Objects:  {\n";
    for (size_t i = 0; i < std::size(kRules); ++i)
        text += "\tDeformer: " + std::to_string(100 + i) + ", \"Deformer::" + DeformerName(i) +
                "\", \"VertexCacheDeformer\" {\n\t\tVersion: 100\n\t\tProperties70:  {\n"
                "\t\t\tP: \"ChannelName\", \"KString\", \"\", \"\", \"" + kRules[i].mChannel + "\"\n"
                "\t\t\tP: \"ChannelType\", \"enum\", \"\", \"\"," + std::to_string(kRules[i].mStated) + "\n\t\t}\n\t}\n";
    for (bool found : {true, false})
        text += std::string("\tCache: ") + (found ? "10" : "11") + ", \"Cache::" + (found ? "found" : "missing") +
                "\", \"\" {\n\t\tVersion: 100\n\t\tProperties70:  {\n"
                "\t\t\tP: \"CacheFileName\", \"KString\", \"\", \"\", \"" + CacheFileName(found) + "\"\n"
                "\t\t\tP: \"CacheAbsoluteFileName\", \"KString\", \"\", \"\", \"D:\\elsewhere\\" +
                CacheFileName(found) + "\"\n"
                "\t\t\tP: \"CacheFileType\", \"enum\", \"\", \"\",2\n\t\t}\n\t}\n";
    text += "}\nConnections:  {\n";
    for (size_t i = 0; i < std::size(kRules); ++i)
        text += std::string("\tC: \"OO\",") + (kRules[i].mCacheFound ? "10" : "11") + "," + std::to_string(100 + i) +
                "\n";
    return text + "}\n";
}

// FBX 6 and FBX 5.8 files lay the objects out alike but for their
// property blocks; objects are connected by name.
std::string OlderText(int pVersion) {
    const bool six = pVersion >= 6000;
    auto properties = [&](const std::vector<std::pair<std::string, std::string>>& pEntries) {
        std::string block = six ? "\t\tProperties60:  {\n" : "\t\tProperties:  {\n\t\t\tVersion: 100\n";
        for (const auto& [name, value] : pEntries) {
            const bool number = !value.empty() && value[0] != '"';
            block += six ? "\t\t\tProperty: \"" + name + "\", \"" + (number ? "enum" : "KString") + "\", \"\", " + value +
                               "\n"
                         : "\t\t\t" + name + ": " + value + "\n";
        }
        return block + "\t\t}\n";
    };
    std::string text = std::string("; FBX ") + (six ? "6.1.0" : "5.8.0") +
                       " project file\n"
                       "FBXHeaderExtension:  {\n\tFBXHeaderVersion: 1003\n\tFBXVersion: " +
                       std::to_string(pVersion) +
                       "\n}\n"
                       "Definitions:  {\n\tVersion: 100\n"
                       "\tObjectType: \"Deformer\" {\n\t\tCount: 1\n\t}\n"
                       "\tObjectType: \"Cache\" {\n\t\tCount: 2\n\t}\n}\n"
                       "Objects:  {\n";
    for (size_t i = 0; i < std::size(kRules); ++i)
        text += "\tDeformer: \"Deformer::" + DeformerName(i) + "\", \"VertexCacheDeformer\" {\n\t\tVersion: 100\n" +
                properties({{"ChannelName", std::string("\"") + kRules[i].mChannel + "\""},
                            {"ChannelType", std::to_string(kRules[i].mStated)}}) +
                "\t}\n";
    for (bool found : {true, false})
        text += std::string("\tCache: \"Cache::") + (found ? "found" : "missing") + "\", \"\" {\n\t\tVersion: 100\n" +
                properties({{"CacheFileName", "\"" + CacheFileName(found) + "\""},
                            {"CacheAbsoluteFileName", "\"D:\\elsewhere\\" + CacheFileName(found) + "\""},
                            {"CacheFileType", "2"}}) +
                "\t}\n";
    text += "}\nConnections:  {\n";
    for (size_t i = 0; i < std::size(kRules); ++i)
        text += std::string("\tConnect: \"OO\", \"Cache::") + (kRules[i].mCacheFound ? "found" : "missing") +
                "\", \"Deformer::" + DeformerName(i) + "\"\n";
    return text + "}\n";
}

std::map<std::string, FbxVertexCacheDeformer*> DeformersByName(FbxScene* pScene) {
    std::map<std::string, FbxVertexCacheDeformer*> deformers;
    for (int i = 0; i < pScene->GetSrcObjectCount<FbxVertexCacheDeformer>(); ++i) {
        FbxVertexCacheDeformer* deformer = pScene->GetSrcObject<FbxVertexCacheDeformer>(i);
        std::string name = deformer->GetName();
        if (const size_t at = name.find("::"); at != std::string::npos) name = name.substr(at + 2);
        deformers[name] = deformer;
    }
    return deformers;
}

TEST(CacheChannelTypes, EveryVersionTakesTheTypeFromTheCacheFile) {
    struct Version {
        int mVersion;
        std::string mText;
    };
    const Version versions[] = {{7500, Fbx7Text()}, {6100, OlderText(6100)}, {5800, OlderText(5800)}};
    for (const Version& version : versions) {
        SCOPED_TRACE(version.mVersion);
        const fs::path folder = readertest::TempDir() / ("caches" + std::to_string(version.mVersion));
        fs::create_directories(folder / "scene_fpc");
        std::ofstream(folder / "scene_fpc" / "shape.xml", std::ios::binary) << kDescription;
        const fs::path file = folder / "scene.fbx";
        std::ofstream(file, std::ios::binary) << version.mText;

        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        const auto result = session.Import(file, scene);
        ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
        const auto deformers = DeformersByName(scene);
        ASSERT_EQ(deformers.size(), std::size(kRules));
        for (size_t i = 0; i < std::size(kRules); ++i) {
            const Rule& rule = kRules[i];
            SCOPED_TRACE(std::string(rule.mChannel) + " stated " + std::to_string(rule.mStated));
            const auto found = deformers.find(DeformerName(i));
            ASSERT_NE(found, deformers.end());
            FbxVertexCacheDeformer* deformer = found->second;
            EXPECT_STREQ(deformer->Channel.Get().Buffer(), rule.mChannel);
            EXPECT_EQ(deformer->Type.Get(), rule.mExpected);
            // The pass leaves every cache closed.
            ASSERT_NE(deformer->GetCache(), nullptr);
            EXPECT_FALSE(deformer->GetCache()->IsOpen());
        }
    }
}

}  // namespace

namespace {

std::string FileBytes(const fs::path& pPath) {
    std::ifstream in(pPath, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The corpus files name their descriptions "<file>_fpc\<shape>.xml": a real
// cache folder copied to that folder, its description to each name, with a
// normals channel added for the deformers that name one. The names come
// from the file's own bytes.
TEST(CacheChannelTypes, CorpusFilesTakeTheirTypesFromACopiedCacheFolder) {
    struct Case {
        const char* mFile;
        const char* mCacheFolder;
    };
    const Case cases[] = {{"a_cache_sine_7500_ascii.fbx", "sine_mxsf_regular"},
                          {"a_cache_sine_6100_binary.fbx", "sine_mcmf_undersample"}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.mFile);
        const fs::path source = sharedinputs::CorpusFile(test.mFile);
        const fs::path cacheFolder = sharedinputs::CorpusFile(std::string("caches/") + test.mCacheFolder);
        ASSERT_TRUE(sharedinputs::Present(source));
        ASSERT_TRUE(sharedinputs::Present(cacheFolder));
        const fs::path folder = readertest::TempDir() / (std::string("corpus_") + test.mFile);
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::copy_file(source, folder / test.mFile);

        const std::string bytes = FileBytes(source);
        std::vector<std::pair<std::string, std::string>> names;  // folder, description
        for (size_t at = bytes.find("_fpc\\"); at != std::string::npos; at = bytes.find("_fpc\\", at + 1)) {
            size_t begin = at;
            while (begin > 0 && (std::isalnum(static_cast<unsigned char>(bytes[begin - 1])) || bytes[begin - 1] == '_'))
                --begin;
            const size_t end = bytes.find(".xml", at);
            ASSERT_NE(end, std::string::npos);
            names.emplace_back(bytes.substr(begin, at + 4 - begin), bytes.substr(at + 5, end + 4 - at - 5));
        }
        ASSERT_FALSE(names.empty());
        std::string description = FileBytes(cacheFolder / "cache.xml");
        const size_t close = description.find("</Channels>");
        ASSERT_NE(close, std::string::npos);
        description.insert(close,
                           "  <channel2 ChannelName=\"pCubeShape2_normals\" ChannelType=\"FloatVectorArray\""
                           " ChannelInterpretation=\"normals\" SamplingType=\"Regular\" SamplingRate=\"250\""
                           " StartTime=\"250\" EndTime=\"7500\"/>\n  ");
        for (const auto& [cacheName, shape] : names) {
            const fs::path target = folder / cacheName;
            fs::create_directories(target);
            fs::copy(cacheFolder, target, fs::copy_options::overwrite_existing);
            std::ofstream(target / shape, std::ios::binary) << description;
        }

        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        const auto result = session.Import(folder / test.mFile, scene);
        ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
        std::map<std::string, int> types;
        for (int i = 0; i < scene->GetSrcObjectCount<FbxVertexCacheDeformer>(); ++i) {
            const FbxVertexCacheDeformer* deformer = scene->GetSrcObject<FbxVertexCacheDeformer>(i);
            types[deformer->Channel.Get().Buffer()] = deformer->Type.Get();
            // Each cache now names the copied description.
            FbxString relative, absolute;
            deformer->GetCache()->GetCacheFileName(relative, absolute);
            EXPECT_TRUE(fs::exists(absolute.Buffer())) << absolute.Buffer();
        }
        // The normals channel of the second shape is described; the first
        // shape's is not, so its deformer keeps the type it was read with.
        const std::map<std::string, int> expected = {
            {"pCubeShape2", 0}, {"pCubeShape2_normals", 1}, {"pCubeShape1", 0}, {"pCubeShape1_normals", 0}};
        EXPECT_EQ(types, expected);
    }
}

}  // namespace
