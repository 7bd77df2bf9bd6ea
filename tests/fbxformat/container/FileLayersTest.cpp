/*
 * Checks the file layers from the bottom up: plain and growable memory files, disk files, the
 * field file that either forwards to a layer below or works on a terminal object of its own, and
 * the CRC layer stacked on such a file. Small helpers put known bytes on disk or in memory and
 * hand back a view of them, so that the tests can compare copied, staged, loaded and released
 * ranges with the original string. Several tests shorten the file while it is open, to fix what
 * still reads afterwards. Files are closed before their path is removed, and a stacked layer is
 * declared after the one it rests on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "TestSupport.h"
#include "fbxformat/container/FbxFieldFile.h"
#include "kit/core/FbxAlloc.h"
#include "StringStream.h"

namespace {

// A test that passes a length of 10 sees only "line one\ns". sizeof counts the terminating NUL,
// hence the - 1 where the whole text is wanted.
const char kText[] = "line one\nsecond line\nlast";

struct SeekCase {
    const char* name;
    int64_t offset;
    FbxFile::ESeekPos origin;
    int64_t expected;
};

class MemoryFileSeek : public ::testing::TestWithParam<SeekCase> {};

// The first seek puts the position at 4, so that a relative seek differs from one off the start
// and an ignored seek can be told from one to 0.
TEST_P(MemoryFileSeek, ClampsToTheSize) {
    const SeekCase& c = GetParam();
    FbxMemoryFile file(kText, 10);
    file.Seek(4, FbxFile::eBegin);
    file.Seek(c.offset, c.origin);
    EXPECT_EQ(file.Tell(), c.expected);
}

// A target outside 0 to 10 goes to the end, also when it is negative: -5 from position 4 would be
// -1 and gives 10, not 0. An origin that is none of the three leaves the position at 4.
INSTANTIATE_TEST_SUITE_P(Table, MemoryFileSeek,
                         ::testing::Values(SeekCase{"FromStart", 3, FbxFile::eBegin, 3},
                                           SeekCase{"FromCurrent", 2, FbxFile::eCurrent, 6},
                                           SeekCase{"FromEnd", -2, FbxFile::eEnd, 8},
                                           SeekCase{"PastTheEnd", 11, FbxFile::eBegin, 10},
                                           SeekCase{"Negative", -1, FbxFile::eBegin, 10},
                                           SeekCase{"NegativeFromCurrent", -5, FbxFile::eCurrent, 10},
                                           SeekCase{"UnknownOrigin", 1, static_cast<FbxFile::ESeekPos>(7), 4}),
                         [](const auto& info) { return info.param.name; });

// Asking for 16 bytes of a 10-byte file gives the 10 there are, and the next read gives 0 instead
// of an error. A null block with a size is refused at opening.
TEST(MemoryFile, ReadsStopAtTheEnd) {
    FbxMemoryFile file(kText, 10);
    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, 16), 10u);
    EXPECT_EQ(file.Read(buffer, 16), 0u);
    EXPECT_TRUE(file.AtEnd());
    EXPECT_EQ(file.Read(nullptr, 4), 0u);
    EXPECT_FALSE(FbxMemoryFile().OpenOnMemory(nullptr, 3));
}

// The last argument chooses where a string ends: false runs through the line feed and keeps it,
// true stops at the first blank. That blank is not consumed, which is why the following read
// starts with a space.
TEST(MemoryFile, ReadStringKeepsLineFeedsAndStopsBeforeBlanks) {
    FbxMemoryFile file(kText, sizeof kText - 1);
    char buffer[64];
    ASSERT_NE(file.ReadString(buffer, sizeof buffer, false), nullptr);
    EXPECT_STREQ(buffer, "line one\n");
    ASSERT_NE(file.ReadString(buffer, sizeof buffer, true), nullptr);
    EXPECT_STREQ(buffer, "second");
    ASSERT_NE(file.ReadString(buffer, 4, false), nullptr);
    EXPECT_STREQ(buffer, " li") << "at most size - 1 bytes";
    // The terminating NUL takes one byte of the buffer, so a size of 1 leaves no room for text and
    // the answer is null although bytes remain.
    EXPECT_EQ(file.ReadString(buffer, 1, false), nullptr) << "a buffer of one byte takes nothing";
    file.Seek(0, FbxFile::eEnd);
    EXPECT_EQ(file.ReadString(buffer, sizeof buffer, false), nullptr);
}

// The block must come from FbxMalloc, since the file that receives it frees it or hands it back
// for FbxFree. The NUL is not copied, so the size has to be passed along separately.
void* KitBlock(const char* pText) {
    const size_t size = std::strlen(pText);
    void* block = FbxMalloc(size);
    std::memcpy(block, pText, size);
    return block;
}

// Writing 4 bytes at position 4 of a 6-byte block overwrites "ef" and adds two bytes: the size
// becomes 4 + 4 = 8, with no spare capacity showing in GetSize.
TEST(GrowableMemoryFile, WriteInsideTheBlockGrowsToExactlyTheEnd) {
    FbxGrowableMemoryFile file(KitBlock("abcdef"), 6);
    file.Seek(4, FbxFile::eBegin);
    EXPECT_EQ(file.Write("WXYZ", 4), 4u);
    EXPECT_EQ(file.GetSize(), 8);
    EXPECT_EQ(file.Tell(), 8);
    file.Seek(1, FbxFile::eBegin);
    EXPECT_EQ(file.Write("Q", 1), 1u);
    EXPECT_EQ(file.GetSize(), 8) << "a write inside the block does not grow it";
    void* data = nullptr;
    size_t size = 0;
    // From here the block belongs to the caller: Close must leave it alone, and the test frees it
    // itself at the end.
    file.HandOverMemory(&data, &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(static_cast<char*>(data), size), "aQcdWXYZ");
    file.Close();
    EXPECT_EQ(std::string(static_cast<char*>(data), size), "aQcdWXYZ") << "the handed-over block survives the close";
    FbxFree(data);
}

TEST(GrowableMemoryFile, FreesABlockThatWasNeverHandedOver) {
    // Under AddressSanitizer a forgotten block shows as a leak.
    FbxGrowableMemoryFile file(KitBlock("abc"), 3);
    file.Seek(0, FbxFile::eEnd);
    file.Write("defghijkl", 9);
    // With null out-pointers nobody receives the block, so it stays the file's own and Close has
    // to free it.
    file.HandOverMemory(nullptr, nullptr);
    file.Close();
    EXPECT_FALSE(file.OpenOnBlock(nullptr, 0));
}

TEST(FieldFile, OpensMemoryAndForwardsThroughLayers) {
    // This layer has no delete here: it is passed to top with a last argument of true, where tests
    // that stack a layer on a local object pass false.
    auto* bottom = new FbxFieldFile(0, nullptr, 0, true);
    ASSERT_TRUE(bottom->OpenMemory(KitBlock("0123456789"), 10));
    FbxFieldFile top(0, bottom, bottom->GetState(), true);
    EXPECT_TRUE(top.IsOpen());
    EXPECT_EQ(top.GetSize(), 10);
    // The position set through top governs the read through top: three bytes from offset 3 are
    // "345".
    top.Seek(3, FbxFile::eBegin);
    char buffer[4] = {};
    EXPECT_EQ(top.Read(buffer, 3), 3u);
    EXPECT_STREQ(buffer, "345");
    // top has no terminal object of its own, so it reports no mode, although reads through it
    // work.
    EXPECT_EQ(top.GetOpenMode(), FbxFile::eNone) << "the mode is the layer's own terminal's";
    EXPECT_EQ(bottom->GetOpenMode(), FbxFile::eCreateReadWrite);
}

// The last argument of OpenPath is a buffer size in units of 1024 bytes. 0 gives a terminal that
// is not a buffered file, 8 gives one with 8192 bytes. The state follows the mode, reading for
// eReadOnly and writing for eCreateReadWrite.
TEST(FieldFile, PathOpensBufferedOrUnbuffered) {
    const auto path = (testsupport::TempDir() / "layers.bin").string();
    testsupport::WriteWholeFile(path, "hello", 5);
    FbxFieldFile unbuffered(0, nullptr, 0, true);
    ASSERT_TRUE(unbuffered.OpenPath(path.c_str(), FbxFile::eReadOnly, true, 0));
    EXPECT_EQ(dynamic_cast<FbxBufferedDiskFile*>(unbuffered.GetTerminal()), nullptr);
    EXPECT_EQ(unbuffered.GetState(), FbxFieldFile::eReading);
    FbxFieldFile buffered(0, nullptr, 0, true);
    ASSERT_TRUE(buffered.OpenPath(path.c_str(), FbxFile::eCreateReadWrite, true, 8));
    auto* terminal = dynamic_cast<FbxBufferedDiskFile*>(buffered.GetTerminal());
    ASSERT_NE(terminal, nullptr);
    EXPECT_EQ(terminal->GetBufferSize(), 8u * 1024);
    EXPECT_EQ(buffered.GetState(), FbxFieldFile::eWriting);
    EXPECT_STREQ(buffered.GetPathName(), path.c_str());
    // The directory "no" does not exist, so the open fails and the state stays closed.
    FbxFieldFile missing(0, nullptr, 0, true);
    EXPECT_FALSE(missing.OpenPath((testsupport::TempDir() / "no" / "such.fbx").string().c_str(),
                                  FbxFile::eReadOnly, true, 8));
    EXPECT_EQ(missing.GetState(), FbxFieldFile::eClosed);
}

TEST(FieldFile, CopiedViewsGiveTheStoredBytesWhereverTheFileLies) {
    // A file on disk (mapped, its bytes copied by reading the file) and the
    // same bytes in memory give every range alike: the first byte, a run
    // across page boundaries, the last bytes, the whole file, none.
    std::string bytes(3 * 4096 + 123, '\0');
    // 7 * 4096 is a multiple of 256, so i * 7 alone would repeat the same bytes on each page.
    // Adding the page number shifts them: byte 0 is 0 and byte 4096 is 1, and a copy from the
    // wrong page shows.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7 + i / 4096);
    const auto path = testsupport::UniquePath("copied-views.bin");
    testsupport::WriteWholeFile(path, bytes.data(), bytes.size());
    FbxFieldFile mapped(0, nullptr, 0, true);
    ASSERT_TRUE(mapped.OpenPath(path.string().c_str(), FbxFile::eReadOnly, true, 0));
    FbxFieldFile inMemory(0, nullptr, 0, true);
    void* block = FbxMalloc(bytes.size());
    std::memcpy(block, bytes.data(), bytes.size());
    ASSERT_TRUE(inMemory.OpenMemory(block, bytes.size()));
    struct Range {
        size_t first, count;
    };
    for (FbxFieldFile* file : {&mapped, &inMemory}) {
        // The calls go through a layer on top, so the test also covers that View and CopyView are
        // passed down to the file that holds the bytes.
        FbxFieldFile layer(0, file, file->GetState(), false);
        const uint8_t* view = layer.View(0, bytes.size());
        ASSERT_NE(view, nullptr);
        // 4000 + 5000 runs over the page boundaries at 4096 and 8192. The empty range must succeed
        // too.
        for (const Range r : {Range{0, 1}, Range{4000, 5000}, Range{bytes.size() - 7, 7}, Range{0, bytes.size()},
                              Range{100, 0}}) {
            std::string copied(r.count, '?');
            EXPECT_TRUE(layer.CopyView(view + r.first, r.count, copied.data())) << r.first << "+" << r.count;
            EXPECT_EQ(copied, bytes.substr(r.first, r.count)) << r.first << "+" << r.count;
        }
    }
    // The mapping is let go first, as some platforms refuse to remove a file that is still mapped.
    mapped.Close();
    std::filesystem::remove(path);
}

// Bytes that differ from their neighbours, so that a misplaced read shows.
std::string PatternBytes(size_t pCount) {
    std::string bytes(pCount, 'x');
    // 4096 is not a multiple of 23, so pages begin with different letters: page 0 with 'a', page 1
    // with 'c' because 4096 % 23 is 2.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char('a' + i % 23);
    return bytes;
}

// pFile opened (mapped) on a new file at pPath holding pBytes: its view of them.
const uint8_t* OpenOnDisk(FbxFieldFile& pFile, const std::filesystem::path& pPath, const std::string& pBytes) {
    testsupport::WriteWholeFile(pPath, pBytes.data(), pBytes.size());
    // The null answer stands for a failed open; callers assert on it before they touch the view.
    if (!pFile.OpenPath(pPath.string().c_str(), FbxFile::eReadOnly, true, 0)) return nullptr;
    return pFile.View(0, pBytes.size());
}

// pFile opened on a copy of pBytes in memory: its view of them.
const uint8_t* OpenInMemory(FbxFieldFile& pFile, const std::string& pBytes) {
    // OpenMemory takes the block over, so nothing here frees it. A copy is needed because the
    // string's own storage does not come from FbxMalloc.
    void* block = FbxMalloc(pBytes.size());
    std::memcpy(block, pBytes.data(), pBytes.size());
    if (!pFile.OpenMemory(block, pBytes.size())) return nullptr;
    return pFile.View(0, pBytes.size());
}

// A patterned file of that many bytes on disk, opened: its view; the file
// goes at the end.
struct ViewedFile {
    // The constructor cannot assert, so a failed open shows only as a null view, which each test
    // checks first.
    ViewedFile(const char* pStem, size_t pSize)
        : bytes(PatternBytes(pSize)), path(testsupport::UniquePath(pStem)), view(OpenOnDisk(file, path, bytes)) {}
    ~ViewedFile() {
        file.Close();
        std::filesystem::remove(path);
    }
    // Members are initialised in the order they are declared, whatever the initialiser list says.
    // view is filled by a call that uses bytes, path and file, so it must stay last.
    const std::string bytes;
    const std::filesystem::path path;
    FbxFieldFile file{0, nullptr, 0, true};
    const uint8_t* const view;
};

TEST(FieldFile, AMappedFileCutShortCopiesNoBytesPastItsNewEnd) {
    // Bytes gone from the file since it was opened cannot be copied: the
    // copy says so (reading them through the mapping would stop the process).
    const std::string bytes(2 * 4096 + 100, 'x');
    const auto path = testsupport::UniquePath("cut-short.bin");
    FbxFieldFile file(0, nullptr, 0, true);
    const uint8_t* view = OpenOnDisk(file, path, bytes);
    ASSERT_NE(view, nullptr);
    // The file shrinks from 8292 bytes to 4096 while view still spans the old size.
    std::filesystem::resize_file(path, 4096);
    std::string copied(4096, '?');
    EXPECT_TRUE(file.CopyView(view, 4096, copied.data()));
    EXPECT_EQ(copied, bytes.substr(0, 4096));
    // The bytes from 4000 to 4096 are still in the file, but a range that is only partly there is
    // refused as a whole.
    EXPECT_FALSE(file.CopyView(view + 4000, 4096, copied.data()));
    EXPECT_FALSE(file.CopyView(view + 4096, 10, copied.data()));
    file.Close();
    std::filesystem::remove(path);
}

TEST(FieldFile, StagedBytesOfAMappedFileAreReadFromTheFileAndOfMemoryInPlace) {
    // A mapped file's bytes come in a buffer of the file's own, reused from
    // one call to the next, and none that the file no longer holds; bytes
    // in memory are handed out where they lie.
    const std::string bytes = PatternBytes(3 * 4096);
    const auto path = testsupport::UniquePath("staged.bin");
    FbxFieldFile file(0, nullptr, 0, true);
    const uint8_t* view = OpenOnDisk(file, path, bytes);
    ASSERT_NE(view, nullptr);
    const uint8_t* first = file.StageView(view + 10, 5000);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, view + 10) << "read from the file, not the mapping";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first), 5000), bytes.substr(10, 5000));
    // This call reuses the buffer behind first, so a staged pointer holds its bytes only until the
    // next StageView. That is why the first range is compared before this line.
    const uint8_t* second = file.StageView(view + 4096, 100);
    EXPECT_EQ(second, first) << "one buffer for every call";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(second), 100), bytes.substr(4096, 100));
    std::filesystem::resize_file(path, 4096);
    EXPECT_NE(file.StageView(view, 4096), nullptr);
    // The range ends at 8096, past the new end of 4096, and no partial buffer is given.
    EXPECT_EQ(file.StageView(view + 4000, 4096), nullptr);
    file.Close();
    std::filesystem::remove(path);

    FbxFieldFile memory(0, nullptr, 0, true);
    const uint8_t* inMemory = OpenInMemory(memory, bytes);
    ASSERT_NE(inMemory, nullptr);
    EXPECT_EQ(memory.StageView(inMemory + 10, 5000), inMemory + 10);
}

TEST(FieldFile, LoadedBytesOfAFileOnDiskReadAsStoredWhateverTheRange) {
    // A file on disk is read into its view as ranges of it are loaded: off
    // page boundaries, across them, at the end, empty. A range reaching past
    // the end loads what lies inside and says the rest cannot be; bytes that
    // are not the file's are none of its own. Memory holds its bytes already.
    ViewedFile disk("loaded-view.bin", 3 * 4096 + 100);
    const std::string& bytes = disk.bytes;
    ASSERT_NE(disk.view, nullptr);
    struct Range {
        size_t from, count;
        bool loads;
    };
    // The file has 12388 bytes. {4095, 2} takes one byte from each side of a page boundary, and
    // {4096, 12388} reaches 4096 bytes past the end.
    for (const Range r : {Range{10, 5000, true}, Range{4095, 2, true}, Range{8000, 0, true},
                          Range{bytes.size() - 7, 7, true}, Range{4096, bytes.size(), false}}) {
        EXPECT_EQ(disk.file.LoadView(disk.view + r.from, r.count), r.loads) << r.from << "+" << r.count;
        // For the range past the end this is 12388 - 4096 = 8292: LoadView answers false, yet
        // those bytes must have been loaded.
        const size_t inside = std::min(r.count, bytes.size() - r.from);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(disk.view + r.from), inside), bytes.substr(r.from, inside))
            << r.from << "+" << r.count;
    }
    const std::string other(64, 'o');
    // An address outside the view, or null, leaves nothing to load, and that counts as success.
    // Callers can therefore pass a pointer without first asking whether it lies in the file.
    EXPECT_TRUE(disk.file.LoadView(reinterpret_cast<const uint8_t*>(other.data()), other.size()));
    EXPECT_TRUE(disk.file.LoadView(nullptr, 100));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(disk.view), bytes.size()), bytes);
    // A request past the end is not a loss: the file still has the size it was opened with.
    EXPECT_FALSE(disk.file.LostBytes());

    FbxFieldFile memory(0, nullptr, 0, true);
    const uint8_t* inMemory = OpenInMemory(memory, bytes);
    ASSERT_NE(inMemory, nullptr);
    EXPECT_TRUE(memory.LoadView(inMemory, bytes.size()));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(inMemory), bytes.size()), bytes);
    EXPECT_FALSE(memory.LostBytes());
}

TEST(FieldFile, ReleasedBytesOfAFileOnDiskLoadAgainAndTheirNeighboursStay) {
    // Only the pages the released bytes fill whole go: the bytes around
    // them on their first and last page still read in place, and the bytes
    // released read as stored once loaded again.
    ViewedFile disk("released-view.bin", 4 * 4096);
    const uint8_t* view = disk.view;
    ASSERT_NE(view, nullptr);
    // Everything is loaded first, because the neighbours are later read straight from the view
    // without another load.
    ASSERT_TRUE(disk.file.LoadView(view, disk.bytes.size()));
    // The released range is 100 to 8292. Only page 1, from 4096 to 8192, lies wholly inside it;
    // page 0 and page 2 are just partly covered and must stay readable.
    disk.file.ReleaseView(view + 100, 2 * 4096);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(view), 4096), disk.bytes.substr(0, 4096));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(view + 2 * 4096), 2 * 4096), disk.bytes.substr(2 * 4096));
    // Loading 20 bytes in the middle of page 1 brings back the whole page, as the comparison of
    // all its 4096 bytes shows.
    EXPECT_TRUE(disk.file.LoadView(view + 4096 + 10, 20));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(view + 4096), 4096), disk.bytes.substr(4096, 4096));
}

// The view is taken at a size of 12388 bytes, and the file is then resized to newSize. readGives
// is either the full readCount or 0.
struct CutCase {
    const char* name;
    size_t loadedFirst;  // bytes loaded before the file changes size
    size_t newSize;
    bool lost;           // the file lost bytes since it was opened
    bool loadsRest;      // the bytes past those loaded first can still be loaded
    size_t readAt, readCount, readGives;
};

class FileOnDiskCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(FileOnDiskCut, LoadsAndReadsOnlyBytesItStillHoldsAndSaysWhetherItLostAny) {
    // Bytes loaded before the cut stay; bytes the file no longer holds can
    // be neither loaded nor read (a read of them reads nothing), and the
    // file says it lost bytes; a file that grew or kept its size lost none.
    const CutCase& c = GetParam();
    ViewedFile disk("cut-view.bin", 3 * 4096 + 100);
    const std::string& bytes = disk.bytes;
    FbxFieldFile& file = disk.file;
    ASSERT_NE(disk.view, nullptr);
    // This must come before the resize: bytes that are in the view by then remain readable even if
    // the file loses them.
    ASSERT_TRUE(file.LoadView(disk.view, c.loadedFirst));
    std::filesystem::resize_file(disk.path, c.newSize);
    EXPECT_EQ(file.LostBytes(), c.lost);
    // Asking again for bytes already loaded succeeds without needing the file to hold them still.
    EXPECT_TRUE(file.LoadView(disk.view, c.loadedFirst)) << "loaded already";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(disk.view), c.loadedFirst), bytes.substr(0, c.loadedFirst));
    EXPECT_EQ(file.LoadView(disk.view + c.loadedFirst, bytes.size() - c.loadedFirst), c.loadsRest);
    std::string read(c.readCount, '?');
    file.Seek(int64_t(c.readAt), FbxFile::eBegin);
    EXPECT_EQ(file.Read(read.data(), c.readCount), c.readGives);
    // Where the read gives 0 this compares two empty strings, so the count above carries the
    // check.
    EXPECT_EQ(read.substr(0, c.readGives), bytes.substr(c.readAt, c.readGives));
    // Asked a second time, because the failed loads and reads in between must not change the
    // answer.
    EXPECT_EQ(file.LostBytes(), c.lost);
}

// CutInsideAPage leaves 4146 bytes: a read of 200 at 4000 would end at 4200, so it gives 0 and not
// the 146 bytes still there. CutToWhatWasLoaded reads 10 to 110, all within the 4096 kept, and
// gets them although the file lost bytes elsewhere.
INSTANTIATE_TEST_SUITE_P(
    Cuts, FileOnDiskCut,
    ::testing::Values(CutCase{"Kept", 4096, 3 * 4096 + 100, false, true, 4000, 200, 200},
                      CutCase{"Grown", 4096, 5 * 4096, false, true, 4000, 200, 200},
                      CutCase{"CutInsideAPage", 4096, 4096 + 50, true, false, 4000, 200, 0},
                      CutCase{"CutToWhatWasLoaded", 4096, 4096, true, false, 10, 100, 100},
                      CutCase{"CutBigReadPastTheEnd", 4096, 2 * 4096, true, false, 0, 3 * 4096, 0},
                      CutCase{"CutToNothing", 0, 0, true, false, 0, 10, 0}),
    [](const ::testing::TestParamInfo<CutCase>& pInfo) { return std::string(pInfo.param.name); });

TEST(FieldFile, AttachedObjectStateFollowsItsMode) {
    const auto path = (testsupport::TempDir() / "attach.bin").string();
    testsupport::WriteWholeFile(path, "xy", 2);
    struct ModeCase {
        FbxFile::EMode mode;
        int state;
    };
    // An object open for both reading and writing gives neither state, so the layer says closed.
    // IsOpen is still true, so the state alone does not tell whether a layer can be used.
    for (const ModeCase& c : {ModeCase{FbxFile::eReadOnly, FbxFieldFile::eReading},
                              ModeCase{FbxFile::eReadWrite, FbxFieldFile::eClosed},
                              ModeCase{FbxFile::eCreateReadWrite, FbxFieldFile::eWriting}}) {
        // Declared before the layer that refers to it, so it is destroyed after that layer.
        FbxDiskFile object;
        ASSERT_TRUE(object.Open(path.c_str(), c.mode, true));
        FbxFieldFile layer(0, nullptr, 0, true);
        EXPECT_TRUE(layer.AttachFileObject(&object));
        EXPECT_EQ(layer.GetState(), c.state) << "mode " << c.mode;
        EXPECT_TRUE(layer.IsOpen()) << "the object stays usable";
    }
}

using testsupport::StringStream;

// For a stream the state comes from the mode string: "w+b" counts as not readable, "rb" as
// reading. Both layers share one stream, and the second reads from its first byte what the first
// wrote.
TEST(FieldFile, StreamStateDependsOnReadableMode) {
    StringStream stream;
    FbxFieldFile writing(0, nullptr, 0, true);
    ASSERT_TRUE(writing.OpenOnStream(&stream, nullptr, "w+b"));
    EXPECT_EQ(writing.GetState(), FbxFieldFile::eStreamNotReadable);
    EXPECT_EQ(writing.Write("abc", 3), 3u);
    EXPECT_EQ(writing.GetSize(), 3);
    FbxFieldFile reading(0, nullptr, 0, true);
    ASSERT_TRUE(reading.OpenOnStream(&stream, nullptr, "rb"));
    EXPECT_EQ(reading.GetState(), FbxFieldFile::eReading);
    char buffer[4] = {};
    EXPECT_EQ(reading.Read(buffer, 3), 3u);
    EXPECT_STREQ(buffer, "abc");
}

// ---- CRC

uint32_t CrcOf(const std::string& pBytes) {
    // No file lies beneath this layer; it serves only to reach Update, which works on the value
    // and bytes it is given. The CRC starts from all ones and is complemented at the end.
    FbxCrcFile crc(0, nullptr, 0, false);
    return ~crc.Update(0xFFFFFFFFu, pBytes.data(), pBytes.size());
}

// The reflected CRC-32 used by zip gives 0xCBF43926 for the same nine digits, so this value tells
// the two variants apart.
TEST(CrcFile, CheckValueIsTheNonReflectedVariant) { EXPECT_EQ(CrcOf("123456789"), 0xFC891918u); }

std::string WithCrcAppended(std::string pBytes) {
    const uint32_t crc = CrcOf(pBytes);
    // The highest byte goes first: 0xFC891918 is stored as FC 89 19 18. The check over body and
    // CRC together depends on this order.
    for (int shift = 24; shift >= 0; shift -= 8) pBytes += static_cast<char>(crc >> shift);
    return pBytes;
}

// Builds the reading stack: a memory file, a field file attached to it, and the CRC layer on top,
// which reads through both. The state must be eReading, as CheckCrc answers false on a layer that
// writes.
bool ChecksAsStored(const std::string& pBytes) {
    FbxMemoryFile memory(pBytes.data(), pBytes.size());
    FbxFieldFile bottom(0, nullptr, 0, true);
    bottom.AttachFileObject(&memory);
    FbxCrcFile crc(0, &bottom, FbxFieldFile::eReading, false);
    return crc.CheckCrc();
}

TEST(CrcFile, ResidueChecksTheStoredComplement) {
    const std::string good = WithCrcAppended("Kaydara FBX Binary body bytes");
    EXPECT_TRUE(ChecksAsStored(good));
    // Flips one bit at offsets 0, 7, 14, 21 and 28, all in the 29-byte body. A CRC detects any
    // single flipped bit, so each of these must fail.
    for (size_t i = 0; i < good.size(); i += 7) {
        std::string bad = good;
        bad[i] = static_cast<char>(bad[i] ^ 0x10);
        EXPECT_FALSE(ChecksAsStored(bad)) << "byte " << i;
    }
}

// The CRC is added by Close, not by Write, so the file holds 7 + 4 = 11 bytes only afterwards. The
// inner scope also ends the bottom layer before the file is read back.
TEST(CrcFile, CloseAppendsTheCrcOfAWrittenFile) {
    const auto path = (testsupport::TempDir() / "crc.bin").string();
    {
        FbxFieldFile bottom(0, nullptr, 0, true);
        ASSERT_TRUE(bottom.OpenPath(path.c_str(), FbxFile::eCreateReadWrite, true, 0));
        FbxCrcFile crc(0, &bottom, FbxFieldFile::eWriting, false);
        crc.Write("payload", 7);
        EXPECT_FALSE(crc.CheckCrc()) << "never checks while writing";
        crc.Close();
    }
    const auto bytes = testsupport::ReadWholeFile(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), WithCrcAppended("payload"));
}

}  // namespace
