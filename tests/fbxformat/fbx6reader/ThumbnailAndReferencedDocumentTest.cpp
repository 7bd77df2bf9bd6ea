// Thumbnails of FBX 6 files (in the scene information and as objects) and
// the referenced-document event that lets a host load a document before
// the file's references are resolved against it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Fbx6Fixture.h"
#include "kit/core/FbxCollection.h"
#include "kit/core/FbxDocumentInfo.h"
#include "kit/core/FbxLibrary.h"
#include "kit/core/FbxStatus.h"
#include "kit/io/FbxIOEvents.h"
#include "kit/scene/FbxThumbnail.h"

namespace {

using fixture6::Definitions;
using fixture6::Object;

// Distinct, non-trivial bytes: the n-th of an image.
uint8_t PixelByte(int pIndex) { return static_cast<uint8_t>((pIndex * 37 + 11) % 256); }

// One thumbnail as it is written and as it must come back. Format 0 takes three bytes a pixel and
// format 1 four, which is where the expected counts come from: 64 * 64 * 3 = 12288 bytes for
// "Rgb64" and 128 * 128 * 4 = 65536 for "Rgba128".
struct ThumbnailCase {
    const char* mName;
    int mFormat;
    int mSize;
    int mEncoding;
    int mCustomWidth;   // 0: no custom size properties
    int mCustomHeight;
    int mStoredBytes;   // values in "ImageData"; -1 for no field
    // Expected: a size code of 0 means no image.
    int mSizeCode;
    // Size of the whole image, not of the stored list: "Short" stores 10 values and still expects
    // 12288 bytes.
    int mByteCount;
};

// The scene information test picks rows by position (0, 2, 5 and 6), so a new row belongs at the
// end, or those indices must move with it. Rows with custom sides carry the size code -1.
const ThumbnailCase kThumbnails[] = {
    {"Rgb64", 0, 64, 0, 0, 0, 64 * 64 * 3, 64, 64 * 64 * 3},
    {"Rgba128", 1, 128, 0, 0, 0, 128 * 128 * 4, 128, 128 * 128 * 4},
    {"Custom", 1, -1, 0, 3, 2, 3 * 2 * 4, -1, 3 * 2 * 4},
    // A short list fills what it has; the rest stays zero.
    {"Short", 0, 64, 0, 0, 0, 10, 64, 64 * 64 * 3},
    {"NoImageData", 0, 64, 0, 0, 0, -1, 64, 64 * 64 * 3},
    // A custom side past the kit's limit is refused, never allocated.
    {"Huge", 0, -1, 0, 100000, 100000, 12, 0, 0},
    {"NoSize", 0, 0, 0, 0, 0, -1, 0, 0},
};

// Writes into a block the caller has already opened, so the same fields serve both a thumbnail
// object and the "Thumbnail" block inside the scene information.
void WriteThumbnailFields(FbxFieldContainer& c, const ThumbnailCase& pCase) {
    c.WriteIntField("Version", 100);
    c.WriteIntField("Format", pCase.mFormat);
    c.WriteIntField("Size", pCase.mSize);
    c.WriteIntField("ImageEncoding", pCase.mEncoding);
    // Zero would write the field with an empty list; only a negative count leaves the field out.
    if (pCase.mStoredBytes >= 0) {
        c.StartField("ImageData");
        for (int i = 0; i < pCase.mStoredBytes; ++i) c.PutInt(PixelByte(i));
        c.FinishField();
    }
    // The width alone decides for both properties, so a row with a custom height needs a width
    // other than zero too.
    if (pCase.mCustomWidth) {
        fixture6::Properties(c, [&](FbxFieldContainer& p) {
            fixture6::StartProperty(p, "CustomWidth", "int", "");
            p.PutInt(pCase.mCustomWidth);
            p.FinishField();
            fixture6::StartProperty(p, "CustomHeight", "int", "");
            p.PutInt(pCase.mCustomHeight);
            p.FinishField();
        });
    }
}

// An ASSERT here leaves only this helper, so the calling test goes on with its next row. For a row
// that expects no image the byte count is 0, and the pixel loop never touches the data.
void ExpectImage(const FbxThumbnail* pThumbnail, const ThumbnailCase& pCase) {
    ASSERT_NE(pThumbnail, nullptr);
    EXPECT_EQ(pThumbnail->PixelFormatCode(), pCase.mFormat);
    EXPECT_EQ(pThumbnail->SizeCode(), pCase.mSizeCode);
    ASSERT_EQ(pThumbnail->PixelByteCount(), pCase.mByteCount);
    // The -1 of a missing field becomes 0 stored values, so every byte of that image is expected
    // to be zero.
    const int stored = pCase.mStoredBytes < 0 ? 0 : pCase.mStoredBytes;
    for (int i = 0; i < pCase.mByteCount; ++i) {
        // In "Short" byte 9 must be (9 * 37 + 11) % 256 = 88, and byte 10, the first one past the
        // list, must be 0.
        const uint8_t expected = i < stored ? PixelByte(i) : 0;
        // Stops at the first wrong byte, so a shifted image gives one message instead of
        // thousands.
        if (pThumbnail->PixelData()[i] != expected) {
            ADD_FAILURE() << "byte " << i << " is " << int(pThumbnail->PixelData()[i]) << ", not " << int(expected);
            break;
        }
    }
}

TEST(Fbx6Thumbnails, ThumbnailObjectsReadFormatSizeAndPixels) {
    for (const auto form : {fixture6::kAscii, fixture6::kBinary}) {
        const auto path = readertest::TempDir() / (form.mBinary ? "thumbnails6b.fbx" : "thumbnails6a.fbx");
        readertest::WriteFbx(path, form, [&](FbxFieldContainer& c) {
            Definitions(c, {"Thumbnail"});
            readertest::StartBlockField(c, "Objects");
            for (const ThumbnailCase& t : kThumbnails) {
                // The name is written with its "Thumbnail::" prefix but looked up below by the
                // bare row name, so row names must differ from each other.
                const std::string full = std::string("Thumbnail::") + t.mName;
                Object(c, "Thumbnail", full.c_str(), "", [&](FbxFieldContainer& b) { WriteThumbnailFields(b, t); });
            }
            readertest::EndBlockField(c);
        });
        // A fresh session and scene for each form, so objects read from the text file cannot stand
        // in for those of the binary one.
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        const auto result = session.Import(path, scene);
        ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
        for (const ThumbnailCase& t : kThumbnails) {
            SCOPED_TRACE(std::string(t.mName) + (form.mBinary ? " binary" : " ascii"));
            // Objects stay also without an image: they are the file's own.
            ExpectImage(FbxCast<FbxThumbnail>(fixture6::Member(scene, t.mName)), t);
        }
    }
}

// Null leaves the "Thumbnail" block out. That block goes before "MetaData" so that the title, read
// afterwards, shows whether the reader carried on past a thumbnail it kept or dropped.
void WriteSceneInfo(FbxFieldContainer& c, const ThumbnailCase* pThumbnail) {
    Definitions(c, {"SceneInfo"});
    readertest::StartBlockField(c, "Objects");
    Object(c, "SceneInfo", "SceneInfo::GlobalInfo", "UserData", [&](FbxFieldContainer& b) {
        b.WriteStringField("Type", "UserData");
        b.WriteIntField("Version", 100);
        if (pThumbnail) {
            readertest::StartBlockField(b, "Thumbnail");
            WriteThumbnailFields(b, *pThumbnail);
            readertest::EndBlockField(b);
        }
        readertest::StartBlockField(b, "MetaData");
        b.WriteIntField("Version", 100);
        b.WriteStringField("Title", "With a preview");
        readertest::EndBlockField(b);
    });
    readertest::EndBlockField(c);
}

TEST(Fbx6Thumbnails, SceneInformationKeepsOnlyAThumbnailWithAnImage) {
    // Equal to "Rgb64" except for the image encoding of 1, so the encoding is the only thing that
    // can make the reader drop it. Its two expected values go unused, as a dropped thumbnail is
    // only compared with null.
    const ThumbnailCase encoded{"Encoded", 0, 64, 1, 0, 0, 64 * 64 * 3, 0, 0};
    struct Case {
        const ThumbnailCase* mThumbnail;
        bool mKept;
    };
    // The rows are "Rgb64", "Custom", "Huge" and "NoSize". As objects the last two stay in the
    // scene with a size code of 0; in the scene information they must leave no thumbnail at all.
    const Case cases[] = {{&kThumbnails[0], true}, {&kThumbnails[2], true}, {&kThumbnails[5], false},
                          {&kThumbnails[6], false}, {&encoded, false},      {nullptr, false}};
    for (const Case& s : cases) {
        SCOPED_TRACE(s.mThumbnail ? s.mThumbnail->mName : "none");
        // All cases share this file name; each writes the file anew before importing it.
        const auto path = readertest::TempDir() / "sceneinfo-thumbnail6.fbx";
        readertest::WriteFbx(path, fixture6::kAscii, [&](FbxFieldContainer& c) { WriteSceneInfo(c, s.mThumbnail); });
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        const auto result = session.Import(path, scene);
        ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
        FbxDocumentInfo* info = scene->GetDocumentInfo();
        ASSERT_NE(info, nullptr);
        EXPECT_STREQ(info->mTitle.Buffer(), "With a preview") << "the blocks after the thumbnail are read";
        if (s.mKept) {
            ExpectImage(info->GetSceneThumbnail(), *s.mThumbnail);
        } else {
            EXPECT_EQ(info->GetSceneThumbnail(), nullptr);
        }
    }
}

// ---- referenced documents

struct Seen {
    // Copies of the events, in the order they arrived, to be compared once the import is over.
    std::vector<FbxEventReferencedDocument> mEvents;
    // Must be set before the import starts, since the handler creates its library with it.
    FbxManager* mManager = nullptr;
    FbxCollection* mLoaded = nullptr;
};

// Loads the referenced document on the first event, as a host would.
void OnReferencedDocument(void* pSeen, int, const void* pEvent) {
    // This is the pointer handed to AddListener, so the test's Seen object has to live through the
    // import.
    auto* seen = static_cast<Seen*>(pSeen);
    seen->mEvents.push_back(*static_cast<const FbxEventReferencedDocument*>(pEvent));
    // Later events are only recorded; without this test each of them would create another
    // "Shared".
    if (!seen->mLoaded) {
        // The two names have to match the "Reference" entry of the test file, which asks for
        // "Collection::Shared" in the document "Lib".
        FbxLibrary* library = FbxLibrary::Create(seen->mManager, "Lib");
        seen->mLoaded = FbxCollection::Create(library, "Shared");
    }
}

// Nests one block in another, outermost name first: {"Outer", "Middle", "Inner"} gives "Outer"
// holding "Middle" holding "Inner". An empty list writes nothing.
void WriteDocumentChain(FbxFieldContainer& c, const std::vector<const char*>& pNames, size_t pLevel = 0) {
    if (pLevel == pNames.size()) return;
    c.StartField("Document");
    c.PutString(pNames[pLevel]);
    c.StartBlock();
    WriteDocumentChain(c, pNames, pLevel + 1);
    c.FinishBlock();
    c.FinishField();
}

TEST(Fbx6ReferencedDocuments, EachFilePathUrlReachesTheHandlersBeforeResolution) {
    struct FileCase {
        const char* mFile;
        const char* mType;
        std::vector<const char*> mChain;
        const char* mDocumentName;
        // The chain without its last name, joined by "::"; the last name is the document itself.
        // "Outer", "Middle", "Inner" thus gives the document "Inner" with the parent path
        // "Outer::Middle", and a chain of one name has an empty parent path.
        const char* mParentPath;
    };
    const FileCase files[] = {
        {"lib.fbx", "Library", {"Lib"}, "Lib", ""},
        {"deep/nested.fbx", "Scene", {"Outer", "Middle", "Inner"}, "Inner", "Outer::Middle"},
        {"bare.fbx", "", {}, "", ""},
    };
    const auto path = readertest::TempDir() / "referenced-documents6.fbx";
    readertest::WriteFbx(path, fixture6::kAscii, [&](FbxFieldContainer& c) {
        readertest::StartBlockField(c, "References");
        // Refers to a collection that nothing in this file defines. It can only be resolved if the
        // handler has created it by then, which is what ties the events to the time before
        // resolution.
        c.StartField("Reference");
        c.PutString("Reference_1");
        c.PutString("External");
        c.StartBlock();
        c.WriteStringField("Object", "Collection::Shared");
        WriteDocumentChain(c, {"Lib"});
        c.FinishBlock();
        c.FinishField();
        for (const FileCase& file : files) {
            c.StartField("FilePathUrl");
            c.PutString(file.mFile);
            c.StartBlock();
            // An empty type leaves the field out, and the event must then carry an empty string.
            if (*file.mType) c.WriteStringField("ObjectType", file.mType);
            WriteDocumentChain(c, file.mChain);
            c.FinishBlock();
            c.FinishField();
        }
        readertest::EndBlockField(c);
    });
    readertest::KitSession session;
    Seen seen;
    seen.mManager = session.Manager();
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    // The handler has to be attached to the scene before the import, because the events are raised
    // while the file is being read.
    scene->AddListener(FbxEventReferencedDocument::Id, &OnReferencedDocument, &seen);
    const auto result = session.Import(path, scene);
    ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
    EXPECT_FALSE(result.mStatus.Error()) << result.mStatus.GetErrorString()
                                         << ": the document the handler loaded resolves the reference";
    // Three files, three events: the "Reference" entry must not raise one of its own. The count is
    // asserted first because the loop indexes the events by file.
    ASSERT_EQ(seen.mEvents.size(), std::size(files));
    for (size_t i = 0; i < std::size(files); ++i) {
        SCOPED_TRACE(files[i].mFile);
        EXPECT_STREQ(seen.mEvents[i].mFilePath.Buffer(), files[i].mFile);
        EXPECT_STREQ(seen.mEvents[i].mObjectType.Buffer(), files[i].mType);
        EXPECT_STREQ(seen.mEvents[i].mDocumentName.Buffer(), files[i].mDocumentName);
        EXPECT_STREQ(seen.mEvents[i].mParentPath.Buffer(), files[i].mParentPath);
    }
}

}  // namespace
