// A file without a header summary gets one rebuilt from its main section:
// the scene information's preview image goes into the summary's scene
// information and into every take.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Fbx6Fixture.h"
#include "fbxformat/fbx6/reader/FbxReaderV6.h"
#include "kit/core/FbxDocumentInfo.h"
#include "kit/scene/FbxThumbnail.h"

namespace {

// Builds the preview that both ends of the test compare: 64 * 64 * 3 = 12288 bytes. The i / 256
// term keeps the pattern from repeating every 256 bytes: byte 0 is 0, while byte 256 is 3328 + 1,
// which wraps to 1. A block of pixels that was shifted or copied twice would therefore show up in
// the comparison.
std::vector<uint8_t> Pixels() {
    std::vector<uint8_t> pixels(64 * 64 * 3);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 13 + i / 256);
    return pixels;
}

// A file whose summary gives the reader its scene information and preview.
void WriteFileWithSummary(const std::filesystem::path& pPath) {
    readertest::WriteFbx(pPath, fixture6::kBinary, [&](FbxFieldContainer& c) {
        // The summary belongs in an extra section, so the main section has to be closed before
        // another can be appended. A failed ASSERT_TRUE here leaves only this lambda, not the test
        // that called the writer.
        c.CloseSection();
        ASSERT_TRUE(c.AppendSection(false));
        readertest::StartBlockField(c, "Summary");
        c.WriteIntField("Version", 101);
        c.StartField("SceneInfo");
        c.PutString("SceneInfo::GlobalInfo");
        c.StartBlock();
        c.WriteStringField("Type", "UserData");
        readertest::StartBlockField(c, "Thumbnail");
        c.WriteIntField("Format", 0);
        // Must agree with the edge length used in Pixels(), and ThumbnailBytes expects the same
        // number when it reads the block back.
        c.WriteIntField("Size", 64);
        c.StartField("ImageData");
        // The pixels go in as one integer value per byte, all in a single field, which is why
        // ThumbnailBytes can read until no values remain.
        for (const uint8_t byte : Pixels()) c.PutInt(byte);
        c.FinishField();
        readertest::EndBlockField(c);
        c.FinishBlock();
        c.FinishField();
        readertest::EndBlockField(c);
    });
}

// A file of two takes and no summary.
void WriteFileWithoutSummary(const std::filesystem::path& pPath) {
    readertest::WriteFbx(pPath, fixture6::kBinary, [&](FbxFieldContainer& c) {
        readertest::StartBlockField(c, "Takes");
        c.WriteStringField("Current", "Walk");
        for (const char* take : {"Walk", "Run"}) {
            c.StartField("Take");
            c.PutString(take);
            c.StartBlock();
            c.StartField("LocalTime");
            c.PutTimeSpan(FbxTime(0), FbxTime(100));
            c.FinishField();
            c.FinishBlock();
            c.FinishField();
        }
        readertest::EndBlockField(c);
    });
}

// Expects the container to stand on an open Thumbnail field and leaves closing that field to the
// caller. With no block to enter it returns no bytes, so the caller's comparison with Pixels()
// fails instead of the test stopping here.
std::vector<uint8_t> ThumbnailBytes(FbxFieldContainer& c) {
    std::vector<uint8_t> bytes;
    if (!c.EnterBlock()) return bytes;
    EXPECT_EQ(c.ReadIntField("Size", 0), 64);
    if (c.FindField("ImageData")) {
        while (c.GetRemainingValueCount() > 0) bytes.push_back(static_cast<uint8_t>(c.NextInt()));
        c.CloseField();
    }
    c.ExitBlock();
    return bytes;
}

TEST(Fbx6RebuiltSummary, ThePreviewGoesIntoTheSceneInformationAndEveryTake) {
    const auto withSummary = readertest::TempDir() / "with-summary6.fbx";
    const auto without = readertest::TempDir() / "without-summary6.fbx";
    WriteFileWithSummary(withSummary);
    WriteFileWithoutSummary(without);

    readertest::KitSession session;
    FbxImporter* importer = FbxImporter::Create(session.Manager(), "");
    importer->SetIOSettings(session.Settings());
    FbxStatus status;
    FbxReaderV6 reader(*session.Manager(), *importer, 0, status);
    // The first file is read only to give the reader a preview. The second file has none of its
    // own, so pixels found in its rebuilt summary must come from what the reader already holds.
    ASSERT_TRUE(reader.OpenByName(withSummary.string().c_str())) << status.GetErrorString();
    ASSERT_TRUE(reader.LoadReadSettings(false));
    ASSERT_NE(reader.PeekSceneInfo(), nullptr);
    ASSERT_NE(reader.PeekSceneInfo()->GetSceneThumbnail(), nullptr);

    // The summary is rebuilt into a file held in memory, open for writing.
    const auto [rebuilt, rebuiltSize] = readertest::LoadIntoWritableCopy(without, [&](FbxFieldContainer& c) {
        const bool loaded = reader.LoadReadSettingsFrom(&c, true);
        EXPECT_TRUE(loaded) << status.GetErrorString();
        return loaded;
    });
    ASSERT_NE(rebuilt, nullptr);
    reader.CloseFile();
    importer->Destroy();

    // What the rebuilt summary states.
    FbxStatus readStatus;
    FbxFieldContainer r(&readStatus, false);
    ASSERT_TRUE(r.OpenMemoryBuffer(rebuilt, rebuiltSize, nullptr, false, false)) << readStatus.GetErrorString();
    // The second file's writer appended no section, so the one counted here came from the rebuild.
    ASSERT_EQ(r.GetExtraSectionCount(), 1);
    ASSERT_TRUE(r.OpenExtraSection(0));
    ASSERT_TRUE(r.FindField("Summary"));
    ASSERT_TRUE(r.EnterBlock());
    ASSERT_TRUE(r.FindField("SceneInfo"));
    ASSERT_TRUE(r.EnterBlock());
    ASSERT_TRUE(r.FindField("Thumbnail"));
    EXPECT_EQ(ThumbnailBytes(r), Pixels());
    r.CloseField();
    r.ExitBlock();
    r.CloseField();
    ASSERT_TRUE(r.FindField("Takes"));
    ASSERT_TRUE(r.EnterBlock());
    int takes = 0;
    // Each pass closes the take it opened, so that the next search moves on to the following one.
    while (r.FindField("Take")) {
        ++takes;
        ASSERT_TRUE(r.EnterBlock());
        ASSERT_TRUE(r.FindField("Thumbnail")) << "take " << takes;
        EXPECT_EQ(ThumbnailBytes(r), Pixels());
        r.CloseField();
        r.ExitBlock();
        r.CloseField();
    }
    // Without this count, a summary with no takes would skip the loop and pass unnoticed.
    EXPECT_EQ(takes, 2);
    r.ExitBlock();
    r.CloseField();
    r.ExitBlock();
    r.CloseField();
    r.CloseSection();
    r.CloseFile();
}

}  // namespace
