// The scene's preview image: read from the header's scene information of
// real files, written into the scene information, every take and (up to
// 7400) every stack, and read back byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "SharedInputs.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/fbx7/reader/FbxReaderV7.h"
#include "kit/animation/FbxAnimStack.h"
#include "kit/core/FbxDocumentInfo.h"
#include "kit/io/FbxExporter.h"
#include "kit/io/FbxIOFileHeaderInfo.h"
#include "kit/io/FbxImporter.h"
#include "kit/scene/FbxScene.h"
#include "kit/scene/FbxThumbnail.h"

namespace {

namespace fs = std::filesystem;

// A "Thumbnail" block as the file states it.
struct StatedThumbnail {
    // -1 stands for a field or block that was not found.
    int mFormat = -1;
    int mSize = -1;
    std::vector<uint8_t> mPixels;
};

// Expects the container to stand on a found "Thumbnail" field and leaves that field open; the
// caller closes it. Entering and leaving the block are paired here.
StatedThumbnail ReadThumbnailBlock(FbxFieldContainer& c) {
    StatedThumbnail thumbnail;
    // A field without a block gives the defaults: both codes -1 and no pixels.
    if (!c.EnterBlock()) return thumbnail;
    thumbnail.mFormat = c.ReadIntField("Format", -1);
    thumbnail.mSize = c.ReadIntField("Size", -1);
    if (c.FindField("ImageData")) {
        int count = 0;
        const uint8_t* bytes = c.NextByteArray(&count);
        // Copies the bytes, so the result does not depend on the container, which is closed before
        // the results are used.
        if (bytes && count > 0) thumbnail.mPixels.assign(bytes, bytes + count);
        c.CloseField();
    }
    c.ExitBlock();
    return thumbnail;
}

// The thumbnails a file states: the header's, each take's and each stack's.
struct StatedThumbnails {
    std::vector<StatedThumbnail> mHeader, mTakes, mStacks;
    // Counts the fields themselves, with or without an image, so that "two stacks without images"
    // can be told from "no stacks".
    int mTakeCount = 0, mStackCount = 0;
};

// Every "Thumbnail" directly in the blocks of the fields of that name.
void ReadThumbnailsIn(FbxFieldContainer& c, const char* pName, std::vector<StatedThumbnail>& pOut, int& pCount) {
    // Each search continues after the field closed last, so the loop visits the fields of that
    // name in the current block and ends when none is left.
    while (c.FindField(pName)) {
        ++pCount;
        if (c.EnterBlock()) {
            while (c.FindField("Thumbnail")) {
                pOut.push_back(ReadThumbnailBlock(c));
                c.CloseField();
            }
            c.ExitBlock();
        }
        c.CloseField();
    }
}

// The header extension's fields reach the header information only.
struct HeaderThumbnails : FbxIOFileHeaderInfo {
    // Not owned. It must be set before the file is opened, since the callback below writes through
    // it during the opening.
    std::vector<StatedThumbnail>* mOut = nullptr;
    bool AcceptExtraHeaderFields(FbxFieldContainer* pContainer) override {
        // The number of "SceneInfo" fields is of no interest here, but the shared helper needs
        // somewhere to count.
        int ignored = 0;
        ReadThumbnailsIn(*pContainer, "SceneInfo", *mOut, ignored);
        return true;
    }
};

// Collects the images using the field container alone, without the scene reader, which gives the
// tests an independent statement of what the file holds. Header images arrive through the callback
// while the file opens; takes and stacks are then read from the top-level fields.
StatedThumbnails ReadStatedThumbnails(const fs::path& pPath) {
    StatedThumbnails stated;
    bool opened = false;
    // The caller does not say which setting suits the file, so both are tried with a fresh
    // container, and the first that opens the file ends the loop.
    for (const bool wide : {true, false}) {
        FbxStatus status;
        FbxFieldContainer c(&status, wide);
        c.SetFbx7Mode(true);
        HeaderThumbnails header;
        header.mOut = &stated.mHeader;
        if (!c.OpenFile(pPath.string().c_str(), nullptr, false, true, &header)) continue;
        opened = true;
        if (c.FindField("Takes")) {
            if (c.EnterBlock()) {
                ReadThumbnailsIn(c, "Take", stated.mTakes, stated.mTakeCount);
                c.ExitBlock();
            }
            c.CloseField();
        }
        // Returns to the start of the top level, so "Objects" is found whether it stands before or
        // after "Takes".
        c.RewindBlock();
        if (c.FindField("Objects")) {
            if (c.EnterBlock()) {
                ReadThumbnailsIn(c, "AnimationStack", stated.mStacks, stated.mStackCount);
                c.ExitBlock();
            }
            c.CloseField();
        }
        c.CloseFile();
        break;
    }
    // A non-fatal check, because the fatal kind needs a function returning void. If neither
    // attempt opened the file, the caller gets an empty result.
    EXPECT_TRUE(opened) << pPath;
    return stated;
}

// The fatal checks leave this function but not the calling test, which goes on to its next
// statement.
void ExpectSameThumbnail(const FbxThumbnail* pThumbnail, const StatedThumbnail& pStated) {
    ASSERT_NE(pThumbnail, nullptr);
    EXPECT_EQ(pThumbnail->PixelFormatCode(), pStated.mFormat);
    EXPECT_EQ(pThumbnail->SizeCode(), pStated.mSize);
    // Must hold before the bytes are compared: the comparison runs over the stated length and
    // would read past a shorter image.
    ASSERT_EQ(pThumbnail->PixelByteCount(), static_cast<int>(pStated.mPixels.size()));
    EXPECT_TRUE(std::equal(pStated.mPixels.begin(), pStated.mPixels.end(), pThumbnail->PixelData()));
}

// Gives null both for a scene without document information and for information without an image;
// the comparison above reports either as a failure.
const FbxThumbnail* SceneThumbnail(const FbxScene* pScene) {
    const FbxDocumentInfo* info = pScene->GetDocumentInfo();
    return info ? info->GetSceneThumbnail() : nullptr;
}

TEST(SceneInfoThumbnail, CorpusFilesGiveTheirHeaderImage) {
    for (const char* name : {"c_thumbnail_7700_ascii.fbx", "c_thumbnail_7700_binary.fbx"}) {
        SCOPED_TRACE(name);
        const fs::path path = sharedinputs::CorpusFile(name);
        ASSERT_TRUE(sharedinputs::Present(path));
        const StatedThumbnails stated = ReadStatedThumbnails(path);
        ASSERT_EQ(stated.mHeader.size(), 1u);
        // Makes sure the file really states a full image, as two empty ones would also compare
        // equal.
        ASSERT_EQ(stated.mHeader[0].mPixels.size(), 65536u);

        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        const auto result = session.Import(path, scene);
        ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
        ExpectSameThumbnail(SceneThumbnail(scene), stated.mHeader[0]);
    }
}

// Before the scene is read, the peeked summary of the header's scene
// information carries the image too, a copy of its own each time.
TEST(SceneInfoThumbnail, ThePeekedSummaryHasTheHeaderImage) {
    for (const char* name : {"c_thumbnail_7700_ascii.fbx", "c_thumbnail_7700_binary.fbx"}) {
        SCOPED_TRACE(name);
        const fs::path path = sharedinputs::CorpusFile(name);
        ASSERT_TRUE(sharedinputs::Present(path));
        const StatedThumbnails stated = ReadStatedThumbnails(path);
        ASSERT_EQ(stated.mHeader.size(), 1u);

        readertest::KitSession session;
        FbxImporter* importer = FbxImporter::Create(session.Manager(), "");
        importer->SetIOSettings(session.Settings());
        FbxStatus status;
        FbxReaderV7 reader(*session.Manager(), *importer, 0, status);
        ASSERT_TRUE(reader.OpenByNameWithFlags(path.string().c_str(), 0)) << status.GetErrorString();
        const FbxDocumentInfo* info = nullptr;
        // Loads twice, so the image must still be there after a repeated load. The pointer kept
        // for the checks below is that of the second load.
        for (int load = 0; load < 2; ++load) {
            ASSERT_TRUE(reader.LoadReadSettings(true));
            info = reader.PeekSceneInfo();
            ASSERT_NE(info, nullptr);
            ExpectSameThumbnail(info->GetSceneThumbnail(), stated.mHeader[0]);
        }
        // The read gives the scene the header's image; the summary keeps its own.
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        ASSERT_TRUE(reader.ReadDocument(scene)) << status.GetErrorString();
        ExpectSameThumbnail(SceneThumbnail(scene), stated.mHeader[0]);
        // Two distinct objects are required, though their contents are the same. The next line
        // checks that the summary's image is unchanged by the read.
        EXPECT_NE(SceneThumbnail(scene), info->GetSceneThumbnail());
        ExpectSameThumbnail(info->GetSceneThumbnail(), stated.mHeader[0]);
        // The reader was built on the importer, so its file is closed before the importer is
        // destroyed.
        reader.CloseFile();
        importer->Destroy();
    }
}

struct Target {
    const char* mName;
    const char* mVersionName;
    int mFormat;  // 0 binary, 1 ASCII
    // Whether the file is expected to hold the image in its animation stacks as well; true for the
    // two 7400 targets.
    bool mStackThumbnails;
};

const Target kTargets[] = {
    {"binary7400", "FBX201400", 0, true},
    {"ascii7400", "FBX201400", 1, true},
    {"binary7500", "FBX201800", 0, false},
    {"ascii7700", "FBX202000", 1, false},
};

// Writes a generated image with two stacks, then checks the result twice: first the raw blocks in
// the file, then the image the importer gives the new scene.
TEST(SceneInfoThumbnail, WrittenIntoInfoTakesAndOlderStacksAndReadBack) {
    for (const Target& target : kTargets) {
        SCOPED_TRACE(target.mName);
        readertest::KitSession session;
        FbxScene* source = FbxScene::Create(session.Manager(), "");
        FbxDocumentInfo* info = FbxDocumentInfo::Create(session.Manager(), "");
        FbxThumbnail* thumbnail = FbxThumbnail::Create(session.Manager(), "");
        thumbnail->SetDataFormat(FbxThumbnail::eRGB_24);
        thumbnail->SetSize(FbxThumbnail::e64x64);
        // 64 by 64 pixels of three bytes make 12288 bytes; the fill below relies on the buffer
        // having been sized by the two calls above.
        ASSERT_EQ(thumbnail->PixelByteCount(), 64 * 64 * 3);
        // The second term shifts the pattern slowly so that it does not repeat every 256 bytes:
        // index 0 gives 0, while index 256 gives 1793, stored as 1.
        for (int i = 0; i < thumbnail->PixelByteCount(); ++i) thumbnail->PixelData()[i] = static_cast<uint8_t>(i * 7 + i / 251);
        info->AttachThumbnail(thumbnail);
        source->SetDocumentInfo(info);
        // Two stacks, so the file should hold two takes, and an image written for just the first
        // would be noticed.
        for (const char* stackName : {"Walk", "Run"}) {
            FbxAnimStack* stack = FbxAnimStack::Create(source, stackName);
            stack->AddMember(FbxAnimLayer::Create(source, "Base"));
        }
        // Taken from the source before the export, in the same form as the blocks read from the
        // file, so one helper can compare both.
        StatedThumbnail expected;
        expected.mFormat = thumbnail->PixelFormatCode();
        expected.mSize = thumbnail->SizeCode();
        expected.mPixels.assign(thumbnail->PixelData(), thumbnail->PixelData() + thumbnail->PixelByteCount());

        const fs::path path = readertest::TempDir() / (std::string("thumbnail_") + target.mName + ".fbx");
        FbxExporter* exporter = FbxExporter::Create(session.Manager(), "");
        ASSERT_TRUE(exporter->Initialize(path.string().c_str(), target.mFormat, session.Settings()));
        ASSERT_TRUE(exporter->SetFileExportVersion(target.mVersionName));
        ASSERT_TRUE(exporter->Export(source)) << exporter->GetStatus().GetErrorString();
        exporter->Destroy();

        const StatedThumbnails stated = ReadStatedThumbnails(path);
        ASSERT_EQ(stated.mHeader.size(), 1u);
        // Only the pixels are compared at this stage; the format and size codes are checked on the
        // imported image at the end.
        EXPECT_EQ(stated.mHeader[0].mPixels, expected.mPixels);
        EXPECT_EQ(stated.mTakeCount, 2);
        ASSERT_EQ(stated.mTakes.size(), 2u);
        for (const StatedThumbnail& take : stated.mTakes) EXPECT_EQ(take.mPixels, expected.mPixels);
        // Both stacks must be present even where no stack image is expected, so a count of zero
        // images below cannot come from missing stacks.
        EXPECT_EQ(stated.mStackCount, 2);
        EXPECT_EQ(stated.mStacks.size(), target.mStackThumbnails ? 2u : 0u);
        for (const StatedThumbnail& stack : stated.mStacks) EXPECT_EQ(stack.mPixels, expected.mPixels);

        FbxScene* back = FbxScene::Create(session.Manager(), "");
        const auto result = session.Import(path, back);
        ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
        ExpectSameThumbnail(SceneThumbnail(back), expected);
    }
}

}  // namespace
