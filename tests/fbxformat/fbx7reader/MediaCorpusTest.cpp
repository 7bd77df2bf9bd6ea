// Materials, textures and media clips of the FBX 7 corpus files on import,
// against what each file's own records state, read through the container:
// names, file names, UV placement, cropping, property values, and the media
// the files embed, extracted byte for byte into the folder the options name.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "StatedFbx.h"
#include "kit/core/FbxObject.h"
#include "kit/io/FbxPathName.h"
#include "kit/shading/FbxMediaClip.h"
#include "kit/shading/FbxSurfaceMaterial.h"
#include "kit/shading/FbxTexture.h"

namespace fs = std::filesystem;

namespace {

// Set to a separate folder for each corpus file, so that the test can tell extracted files from
// stated paths and count what one import wrote.
constexpr const char* kExtractFolder = "Import|IncludeGrp|EmbedTexture|ExtractFolder";

// One property as the file states it. A KString fills mText, the numeric types ReadP knows fill
// mNumbers, and a property of another type leaves both empty, which makes CheckMaterial pass over
// it.
struct StatedP {
    std::string mType;
    std::vector<double> mNumbers;
    std::string mText;
};

// One object record of the kinds looked at here, as the file states it.
struct StatedRecord {
    std::string mName, mSubClass;
    // Holds just the fields the record has, so count() tells a missing field from an empty one.
    std::map<std::string, std::string> mTexts;
    std::map<std::string, std::vector<double>> mNumbers;
    std::map<std::string, StatedP> mProperties;
    bool mHasContent = false;
    // The raw pieces of "Content" joined in file order. CheckClips treats an absent field and an
    // empty one alike, as a clip without content of its own.
    std::vector<uint8_t> mContent;
};

// Expects the container to stand inside the object's block and leaves it there: each field found
// is closed and the block entered is left again, so that the caller can go on to look for
// "Content".
void ReadP(FbxFieldContainer& c, StatedRecord& pRecord) {
    if (!c.FindField("Properties70")) return;
    if (c.EnterBlock()) {
        while (c.FindField("P")) {
            const std::string name = c.NextString();
            StatedP p;
            p.mType = c.NextString();
            // Steps over the two strings between the type and the values, so that the next read
            // starts at the first value.
            c.NextString();
            c.NextString();
            if (p.mType == "KString") {
                p.mText = c.NextString();
            } else if (p.mType == "Color" || p.mType == "ColorRGB" || p.mType == "Vector3D" || p.mType == "Vector" ||
                       p.mType == "Number" || p.mType == "double") {
                while (c.GetRemainingValueCount() > 0) p.mNumbers.push_back(c.NextDouble());
            }
            // A name stated twice keeps its last value.
            pRecord.mProperties[name] = p;
            c.CloseField();
        }
        c.ExitBlock();
    }
    c.CloseField();
}

// Goes through "Objects" once per kind, so that the records of a kind keep the file's order; the
// checks pair them with the scene's objects by index. A file without an "Objects" block gives an
// empty map.
std::map<std::string, std::vector<StatedRecord>> ReadStatedMedia(const fs::path& pFile) {
    std::map<std::string, std::vector<StatedRecord>> records;
    stated::WithOpenFbx7(pFile, [&](FbxFieldContainer& c, const FbxIOFileHeaderInfo&) {
        if (!c.FindField("Objects") || !c.EnterBlock()) return;
        for (const char* type : {"Material", "Texture", "Video", "Audio"}) {
            // The search for the kind before has moved past records of this kind, so each search
            // starts at the top of the block again.
            c.RewindBlock();
            while (c.FindField(type)) {
                StatedRecord record;
                // The id comes first; it is not compared, but has to be read to reach the name.
                c.NextLong();
                record.mName = FbxObject::StripPrefixCopy(c.NextString()).Buffer();
                record.mSubClass = c.NextString();
                if (c.EnterBlock()) {
                    for (const char* text : {"ShadingModel", "TextureName", "FileName", "RelativeFilename", "Media",
                                             "Texture_Alpha_Source"}) {
                        if (!c.FindField(text)) continue;
                        record.mTexts[text] = c.NextString();
                        c.CloseField();
                    }
                    // Cropping and Version are read as doubles too, so that one map holds them
                    // all. An entry comes into being with its first value, so a present entry has
                    // at least one.
                    for (const char* numbers : {"ModelUVTranslation", "ModelUVScaling", "Cropping", "Version"}) {
                        if (!c.FindField(numbers)) continue;
                        while (c.GetRemainingValueCount() > 0) record.mNumbers[numbers].push_back(c.NextDouble());
                        c.CloseField();
                    }
                    ReadP(c, record);
                    if (c.FindField("Content")) {
                        record.mHasContent = true;
                        // Content may come in several raw values: pieces of 3 and 2 bytes give 5
                        // bytes here. A null or empty piece adds nothing.
                        while (c.GetRemainingValueCount() > 0) {
                            int size = 0;
                            const auto* bytes = static_cast<const uint8_t*>(c.NextRawBytes(&size));
                            if (bytes && size > 0) record.mContent.insert(record.mContent.end(), bytes, bytes + size);
                        }
                        c.CloseField();
                    }
                    c.ExitBlock();
                }
                // A record without a block is kept too, else the indices would no longer match
                // those of the scene's objects.
                records[type].push_back(record);
                c.CloseField();
            }
        }
    });
    return records;
}

// A file that cannot be opened gives no bytes, which fails the comparison in CheckClips, as that
// is made for non-empty content.
std::vector<uint8_t> Bytes(const fs::path& pPath) {
    std::ifstream in(pPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Both paths are made canonical first, so that links and ".." steps cannot fake a place; the path
// need not exist. With the folder /t/a, the path /t/a/x.png gives "x.png" and is inside, while
// /t/b/x.png gives "../b/x.png" and is not. Paths with no common root give an empty result, which
// counts as outside.
bool Inside(const fs::path& pFolder, const fs::path& pPath) {
    const fs::path inner = fs::weakly_canonical(pPath).lexically_relative(fs::weakly_canonical(pFolder));
    return !inner.empty() && *inner.begin() != "..";
}

// Keeps the scene's index order, on which the pairing with the stated records rests.
template <class T>
std::vector<T*> ObjectsOf(FbxScene& pScene) {
    std::vector<T*> objects;
    for (int i = 0; i < pScene.GetSrcObjectCount<T>(); ++i) objects.push_back(pScene.GetSrcObject<T>(i));
    return objects;
}

void CheckMaterial(const StatedRecord& pStated, FbxSurfaceMaterial& pMaterial) {
    EXPECT_EQ(pMaterial.GetName(), pStated.mName);
    // The sub class wins over the "ShadingModel" field, and a record with neither is taken for a
    // phong: sub class "Lambert" with the model "phong" is expected to be a lambert.
    std::string model = pStated.mSubClass.empty() ? pStated.mTexts.count("ShadingModel")
                                                        ? pStated.mTexts.at("ShadingModel")
                                                        : std::string("Phong")
                                                  : pStated.mSubClass;
    // The cast keeps characters above 127 from reaching tolower as negative values, for which it
    // is undefined.
    for (char& ch : model) ch = char(std::tolower(uint8_t(ch)));
    if (model == "phong" || model == "blinn") {
        EXPECT_TRUE(pMaterial.Is<FbxSurfacePhong>()) << model;
    }
    if (model == "lambert") {
        EXPECT_TRUE(pMaterial.Is<FbxSurfaceLambert>());
        // The phong class derives from the lambert one, so a phong would pass the check above as
        // well; this one tells them apart.
        EXPECT_FALSE(pMaterial.Is<FbxSurfacePhong>());
    }
    // Below version 102 the import converts material values, so the stated numbers need not be
    // what the scene holds. A record without a version is compared like a current one.
    const bool legacy = pStated.mNumbers.count("Version") && pStated.mNumbers.at("Version")[0] < 102;
    for (const auto& [name, p] : pStated.mProperties) {
        if (p.mNumbers.empty() || legacy) continue;
        const FbxProperty property = pMaterial.FindPropertyHierarchical(name.c_str());
        // An ASSERT here leaves this function alone; the caller goes on with the next material.
        ASSERT_TRUE(property.IsValid()) << name;
        if (p.mNumbers.size() == 3) {
            FbxDouble3 value;
            property.Get(&value, eFbxDouble3);
            for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(value[i], p.mNumbers[size_t(i)]) << name;
        } else {
            double value = 0;
            property.Get(&value, eFbxDouble);
            EXPECT_DOUBLE_EQ(value, p.mNumbers[0]) << name;
        }
    }
}

void CheckTexture(const StatedRecord& pStated, FbxFileTexture& pTexture, const fs::path& pFile,
                  const fs::path& pFolder) {
    // A field the record lacks reads as empty text, which is then what the texture is expected to
    // hold.
    const auto text = [&](const char* pName) {
        return pStated.mTexts.count(pName) ? pStated.mTexts.at(pName) : std::string();
    };
    if (pStated.mTexts.count("TextureName")) {
        EXPECT_EQ(pTexture.GetName(), std::string(FbxObject::StripPrefix(text("TextureName").c_str(), true).Buffer()));
    }
    // No image of the corpus lies beside its file: the names stay as stated,
    // unless the texture's clip carried the picture, which it then names.
    const std::string fileName = pTexture.GetFileName();
    // Only a name that differs from the stated one and lies in the extraction folder passes as
    // extracted. A name changed in some other way goes to the else branch and fails there.
    if (fileName != text("FileName") && Inside(pFolder, fileName)) {
        EXPECT_TRUE(fs::exists(fileName)) << fileName;
        const auto* video = pTexture.GetSrcObject<FbxVideo>(0);
        EXPECT_TRUE(video && fileName == video->GetFileName().Buffer()) << fileName;
        // The relative name is taken from the folder of the FBX file, not from the extraction
        // folder.
        EXPECT_EQ(pTexture.GetRelativeFileName(),
                  std::string(FbxPathRelativeTo(fileName.c_str(), pFile.parent_path().generic_string().c_str()).Buffer()));
    } else {
        EXPECT_EQ(fileName, text("FileName"));
        EXPECT_EQ(pTexture.GetRelativeFileName(), text("RelativeFilename"));
    }
    EXPECT_EQ(pTexture.MediaNameRef().Buffer(), std::string(FbxObject::StripPrefix(text("Media").c_str(), true).Buffer()));
    // The default given is what the texture must hold when the file leaves the field out: no
    // translation, a scaling of 1 and no cropping.
    const auto numbers = [&](const char* pName, std::vector<double> pDefault) {
        return pStated.mNumbers.count(pName) ? pStated.mNumbers.at(pName) : pDefault;
    };
    const std::vector<double> translation = numbers("ModelUVTranslation", {0, 0});
    EXPECT_DOUBLE_EQ(pTexture.UVTranslationData()[0], translation[0]);
    EXPECT_DOUBLE_EQ(pTexture.UVTranslationData()[1], translation[1]);
    const std::vector<double> scaling = numbers("ModelUVScaling", {1, 1});
    EXPECT_DOUBLE_EQ(pTexture.UVScalingData()[0], scaling[0]);
    EXPECT_DOUBLE_EQ(pTexture.UVScalingData()[1], scaling[1]);
    const std::string alpha = text("Texture_Alpha_Source");
    // Case counts: "RGB_Intensity" gives 1 and "Alpha_Black" 2, while "rgb_intensity", like other
    // texts or no text, gives 0.
    EXPECT_EQ(pTexture.GetAlphaSource(), alpha == "RGB_Intensity" ? 1 : alpha == "Alpha_Black" ? 2 : 0);
    // The field's order is left, right, top, bottom.
    const std::vector<double> crop = numbers("Cropping", {0, 0, 0, 0});
    EXPECT_EQ(pTexture.GetCroppingLeft(), int(crop[0]));
    EXPECT_EQ(pTexture.GetCroppingRight(), int(crop[1]));
    EXPECT_EQ(pTexture.GetCroppingTop(), int(crop[2]));
    EXPECT_EQ(pTexture.GetCroppingBottom(), int(crop[3]));
}

// Clips of one kind: embedded content lands once, byte for byte, inside the
// extraction folder; a clip without content of its own names the file an
// earlier clip of the same path extracted, else the stated path.
template <class T>
int CheckClips(const std::vector<StatedRecord>& pStated, const std::vector<T*>& pClips, const fs::path& pFolder) {
    int extracted = 0;
    // From the stated path to the name its content was extracted under. It lives for one call, so
    // video and audio clips do not share entries.
    std::map<std::string, std::string> extractedByPath;
    EXPECT_EQ(pClips.size(), pStated.size());
    // A function that returns a value cannot use ASSERT, so after a count mismatch the loop goes
    // on over the shorter of the two lists.
    for (size_t i = 0; i < std::min(pClips.size(), pStated.size()); ++i) {
        const StatedRecord& stated = pStated[i];
        T& clip = *pClips[i];
        const std::string path = stated.mProperties.count("Path") ? stated.mProperties.at("Path").mText : "";
        EXPECT_EQ(clip.GetOriginalFileName().Buffer(), path);
        const std::string name = clip.GetFileName().Buffer();
        if (!stated.mContent.empty()) {
            const auto known = extractedByPath.find(path);
            // When two clips with the path "a.png" both carry content, the first is extracted and
            // counted; the second must name the same file and adds nothing to the count.
            if (known != extractedByPath.end()) {
                EXPECT_EQ(name, known->second) << "the same content is extracted once";
                continue;
            }
            EXPECT_TRUE(Inside(pFolder, name)) << name;
            EXPECT_EQ(Bytes(name), stated.mContent) << name;
            extractedByPath[path] = name;
            ++extracted;
        } else if (extractedByPath.count(path)) {
            EXPECT_EQ(name, extractedByPath[path]);
        } else {
            EXPECT_EQ(name, path);
        }
    }
    return extracted;
}

TEST(MediaCorpus, MaterialsTexturesAndClipsAreWhatTheFilesState) {
    const fs::path scratch = readertest::TempDir() / "media-corpus";
    // An ASSERT that ends the test early skips the clean-up at its end, and files left over would
    // be counted as extracted by the next run.
    fs::remove_all(scratch);
    int materials = 0, textures = 0, extracted = 0, extractedFiles = 0;
    for (const fs::path& file : stated::Fbx7CorpusFiles(VANTREL_CORPUS_DIR)) {
        if (file.filename().string().find("fail") != std::string::npos) continue;
        SCOPED_TRACE(file.filename().string());
        const auto statedRecords = ReadStatedMedia(file);
        readertest::KitSession session;
        const fs::path folder = scratch / file.stem();
        session.Settings()->SetStringProp(kExtractFolder, folder.string().c_str());
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        const auto result = session.Import(file, scene);
        // A file that does not import adds to no total; the totals at the end fail if that leaves
        // nothing checked.
        if (!result.mImported) continue;
        const auto stated = [&](const char* pType) {
            const auto found = statedRecords.find(pType);
            return found == statedRecords.end() ? std::vector<StatedRecord>() : found->second;
        };
        const auto statedMaterials = stated("Material");
        const auto sceneMaterials = ObjectsOf<FbxSurfaceMaterial>(*scene);
        // Ends the whole test on a mismatch, since pairing by index would then compare records
        // with the wrong objects.
        ASSERT_EQ(sceneMaterials.size(), statedMaterials.size());
        for (size_t i = 0; i < sceneMaterials.size(); ++i) CheckMaterial(statedMaterials[i], *sceneMaterials[i]);
        const auto statedTextures = stated("Texture");
        const auto sceneTextures = ObjectsOf<FbxFileTexture>(*scene);
        ASSERT_EQ(sceneTextures.size(), statedTextures.size());
        for (size_t i = 0; i < sceneTextures.size(); ++i) CheckTexture(statedTextures[i], *sceneTextures[i], file, folder);
        materials += int(sceneMaterials.size());
        textures += int(sceneTextures.size());
        extracted += CheckClips(stated("Video"), ObjectsOf<FbxVideo>(*scene), folder);
        extracted += CheckClips(stated("Audio"), ObjectsOf<FbxAudio>(*scene), folder);
        // The test does not make this folder itself, and a recursive iterator throws on a missing
        // one; a file without embedded media leaves none.
        if (fs::exists(folder))
            for (const auto& entry : fs::recursive_directory_iterator(folder)) extractedFiles += entry.is_regular_file();
    }
    // Files of several tools carry materials, textures and embedded media.
    EXPECT_GT(materials, 0);
    EXPECT_GT(textures, 0);
    EXPECT_GT(extracted, 0);
    // Nothing else was written: one file per distinct embedded content.
    EXPECT_EQ(extractedFiles, extracted);
    fs::remove_all(scratch);
}

}  // namespace
