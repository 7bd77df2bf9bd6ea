// Cache files opened for reading: the channels of XML descriptions (the
// real cache folders of the corpus and hand-written ones) and of point-cache
// headers, and the errors of damaged or missing files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SharedInputs.h"
#include "kit/core/FbxManager.h"
#include "kit/core/FbxStatus.h"
#include "kit/deformers/FbxCache.h"
#include "kit/math/FbxTime.h"

namespace {

namespace fs = std::filesystem;

// Description times count 6000 ticks a second.
FbxTime Ticks(long long pTicks) { return FbxTime(pTicks * (FBXKIT_TC_SECOND / 6000)); }

// The process id in the folder name keeps two test runs at the same time out of each other's
// files. create_directories does nothing when the folder is already there, so every caller may ask
// for it again.
fs::path TempDir() {
    const fs::path dir = fs::temp_directory_path() / ("kit_cache_tests_" + std::to_string(getpid()));
    fs::create_directories(dir);
    return dir;
}

// pName may carry a subfolder, since the parent folder is made first. A file of the same name is
// replaced, so each case starts from exactly the bytes it gives.
fs::path WriteFile(const std::string& pName, const std::string& pBytes) {
    const fs::path path = TempDir() / pName;
    fs::create_directories(path.parent_path());
    // The stream is a temporary: it is flushed and closed at the end of this statement, before any
    // cache opens the file. Binary mode and the string's own length keep zero bytes and line ends
    // as they are.
    std::ofstream(path, std::ios::binary) << pBytes;
    return path;
}

// Each test runs on a new fixture object with a manager of its own, so no cache or status carries
// over from one test to the next.
class CacheFile : public ::testing::Test {
protected:
    void SetUp() override { mManager = FbxManager::Create(); }
    // The tests never destroy the caches they create; those belong to the manager and go with it.
    void TearDown() override { mManager->Destroy(); }

    // Gives a cache that is set up but still closed. The path goes in as the second, absolute name
    // and the relative one stays empty, so the file can be found in one way only. Nothing is read
    // until the test calls OpenFileForRead.
    FbxCache* Cache(const fs::path& pPath, FbxCache::EFileFormat pFormat = FbxCache::eMayaCache) {
        FbxCache* cache = FbxCache::Create(mManager, "cache");
        cache->SetCacheFileName("", pPath.string().c_str());
        cache->SetCacheFileFormat(pFormat);
        return cache;
    }

    FbxManager* mManager = nullptr;
};

// Each kind of the corpus cache folders gives both its channels as its
// description states them.
TEST_F(CacheFile, CorpusDescriptionsGiveTheirChannels) {
    // One corpus folder and what its description must give. Rate, start and stop are in
    // description ticks, 6000 a second, and go through Ticks before they are compared;
    // mInterpretations is indexed by channel.
    struct Case {
        const char* mFolder;
        FbxCache::EDataDistribution mDistribution;
        const char* mFormat;
        FbxCache::EChannelDataType mType;
        long long mRate, mStart, mStop;
        const char* mInterpretations[2];
    };
    // With 250 ticks a frame, the rates are 1 frame (250), half a frame (125), 0.3 of a frame (75)
    // and 2 frames (500). The third row runs from 2500 to 4975, which is 33 steps of 75, so its
    // end falls at frame 19.9 and not on a whole frame.
    const Case cases[] = {
        {"sine_mxsf_regular", FbxCache::eOneFile, "mcx", FbxCache::eFloatVectorArray, 250, 250, 7500,
         {"positions", "positions"}},
        {"sine_mcsd_oversample", FbxCache::eOneFile, "mcc", FbxCache::eDoubleVectorArray, 125, 250, 7500,
         {"positions", "positions"}},
        {"sine_mxmd_oversample", FbxCache::eOneFilePerFrame, "mcx", FbxCache::eDoubleVectorArray, 75, 2500, 4975,
         {"positions", "positions"}},
        {"sine_mcmf_undersample", FbxCache::eOneFilePerFrame, "mcc", FbxCache::eFloatVectorArray, 500, 250, 7250,
         {"positions", "positions"}},
        // Entities and CDATA markers inside attribute values are text there.
        {"sine_xml_parse", FbxCache::eOneFilePerFrame, "mcc", FbxCache::eFloatVectorArray, 250, 250, 7500,
         {"<![CDATA[<positions>]]>", "<!--\"positions\"-->"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.mFolder);
        const fs::path path = sharedinputs::CorpusFile(std::string("caches/") + test.mFolder + "/cache.xml");
        // ASSERT returns from the whole test function, so a missing corpus file ends the loop
        // instead of being skipped; the trace above names the folder it stopped at.
        ASSERT_TRUE(sharedinputs::Present(path));
        FbxCache* cache = Cache(path);
        FbxStatus status;
        ASSERT_TRUE(cache->OpenFileForRead(&status)) << status.GetErrorString();
        EXPECT_TRUE(cache->IsOpen());
        EXPECT_EQ(cache->GetDataDistribution(), test.mDistribution);
        EXPECT_STREQ(cache->GetDataFormat().Buffer(), test.mFormat);
        EXPECT_STREQ(cache->GetDescriptionVersion().Buffer(), "2.0");
        FbxTime perFrame;
        ASSERT_TRUE(cache->GetCacheTimePerFrame(perFrame));
        // The time per frame is the same for every row, 250 / 6000 = 1/24 of a second, even where
        // the channels are sampled at another rate. The two values must not be taken for one
        // another.
        EXPECT_EQ(perFrame, Ticks(250));
        ASSERT_EQ(cache->GetChannelCount(), 2);
        // pCubeShape2 is expected at index 0, so channels are not sorted by name. The loop checks
        // both directions, from index to name and from name back to index.
        const char* names[] = {"pCubeShape2", "pCubeShape1"};
        for (int i = 0; i < 2; ++i) {
            FbxString name, interpretation;
            ASSERT_TRUE(cache->GetChannelName(i, name));
            EXPECT_STREQ(name.Buffer(), names[i]);
            EXPECT_EQ(cache->GetChannelIndex(names[i]), i);
            ASSERT_TRUE(cache->GetChannelInterpretation(i, interpretation));
            EXPECT_STREQ(interpretation.Buffer(), test.mInterpretations[i]);
            // Starts as unknown so that a query which returns true without writing its result
            // fails the comparison below.
            FbxCache::EChannelDataType type = FbxCache::eUnknownData;
            ASSERT_TRUE(cache->GetChannelDataType(i, type));
            EXPECT_EQ(type, test.mType);
            FbxCache::ESamplingType sampling = FbxCache::eUnknownSampling;
            ASSERT_TRUE(cache->GetChannelSamplingType(i, sampling));
            EXPECT_EQ(sampling, FbxCache::eRegular);
            FbxTime rate, start, stop;
            ASSERT_TRUE(cache->GetChannelSamplingRate(i, rate));
            EXPECT_EQ(rate, Ticks(test.mRate));
            ASSERT_TRUE(cache->GetAnimationRange(i, start, stop));
            EXPECT_EQ(start, Ticks(test.mStart));
            EXPECT_EQ(stop, Ticks(test.mStop));
            // -1 means that the point count is not known, which is the answer for these
            // descriptions; a point-cache header does give a count.
            EXPECT_EQ(cache->GetChannelPointCount(i), -1);
        }
        // A name must match as a whole: this one begins with the name of channel 0 and still finds
        // nothing.
        EXPECT_EQ(cache->GetChannelIndex("pCubeShape2_normals"), -1);
        // Closing drops the channels along with the file. A second close has nothing to close and
        // returns false, so the result tells whether the cache was open.
        EXPECT_TRUE(cache->CloseFile());
        EXPECT_FALSE(cache->IsOpen());
        EXPECT_EQ(cache->GetChannelCount(), 0);
        EXPECT_FALSE(cache->CloseFile());
    }
}

// Comments, CDATA, entities, character references and a document type in
// a hand-written description; the document element's name is the writer's
// choice, and channels are read whatever their element names.
TEST_F(CacheFile, DescriptionsAreReadAsXml) {
    // The text holds decoys that a plain text search would pick up: a second cacheType and a
    // channel9 inside comments, and a whole Channels block inside CDATA. Only the first cacheType
    // and the elements named first and second may count.
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE description [ <!ENTITY kind \"OneFile\"> ]>\n"
        "<!-- written by hand -->\n"
        "<description>\n"
        "  <cacheType Type=\"OneFile\" Format=\"mcx\"/><!-- <cacheType Type=\"OneFilePerFrame\"/> -->\n"
        "  <extra><![CDATA[<Channels><bogus ChannelName=\"x\"/></Channels>]]></extra>\n"
        "  <Channels>\n"
        "    <!-- <channel9 ChannelName=\"hidden\"/> -->\n"
        "    <first ChannelName=\"a&amp;b\" ChannelType=\"FloatArray\" ChannelInterpretation=\"&#x4E;ormals\"\n"
        "           SamplingType=\"Irregular\" SamplingRate=\"x12\" StartTime=\"-50\" EndTime=\"100\"/>\n"
        "    <second ChannelName=\"&lt;uv&gt;\" ChannelType=\"Int32Array\" ChannelInterpretation=\"&#955;UVs\"/>\n"
        "  </Channels>\n"
        "</description>\n";
    FbxCache* cache = Cache(WriteFile("described.xml", text));
    FbxStatus status;
    ASSERT_TRUE(cache->OpenFileForRead(&status)) << status.GetErrorString();
    EXPECT_EQ(cache->GetDataDistribution(), FbxCache::eOneFile);
    // Two, not four: neither "x" from the CDATA section nor "hidden" from the comment is a
    // channel.
    ASSERT_EQ(cache->GetChannelCount(), 2);
    FbxString name, interpretation;
    ASSERT_TRUE(cache->GetChannelName(0, name));
    EXPECT_STREQ(name.Buffer(), "a&b");
    ASSERT_TRUE(cache->GetChannelInterpretation(0, interpretation));
    // The character reference is hexadecimal here: 4E is the letter N, which completes "Normals".
    EXPECT_STREQ(interpretation.Buffer(), "Normals");
    // Look-up goes by the decoded name, so callers pass "<uv>" and not the escaped text of the
    // file.
    EXPECT_EQ(cache->GetChannelIndex("<uv>"), 1);
    ASSERT_TRUE(cache->GetChannelInterpretation(1, interpretation));
    // The decimal reference 955 is U+03BB, which is the two bytes CE BB in UTF-8. The escape in
    // the literal ends by itself before "UVs", because U is not a hexadecimal digit.
    EXPECT_STREQ(interpretation.Buffer(), "\xce\xbbUVs");
    FbxCache::EChannelDataType type;
    ASSERT_TRUE(cache->GetChannelDataType(1, type));
    EXPECT_EQ(type, FbxCache::eInt32Array);
    FbxCache::ESamplingType sampling;
    ASSERT_TRUE(cache->GetChannelSamplingType(0, sampling));
    EXPECT_EQ(sampling, FbxCache::eIrregular);
    // A rate that is no number is not known; the range still is.
    FbxTime rate, start, stop;
    EXPECT_FALSE(cache->GetChannelSamplingRate(0, rate));
    ASSERT_TRUE(cache->GetAnimationRange(0, start, stop));
    // Times may be negative; the sign is kept through the conversion from ticks.
    EXPECT_EQ(start, Ticks(-50));
    EXPECT_EQ(stop, Ticks(100));
    // The second channel states neither a start nor an end time, so the query returns false
    // instead of giving a range of zero.
    EXPECT_FALSE(cache->GetAnimationRange(1, start, stop));
    // Without a time per frame, none is told.
    FbxTime perFrame;
    EXPECT_FALSE(cache->GetCacheTimePerFrame(perFrame));
}

// The queries of a closed cache and of channels it does not have.
TEST_F(CacheFile, QueriesOutsideTheChannelsFailPlainly) {
    FbxCache* cache = Cache(sharedinputs::CorpusFile("caches/sine_mxsf_regular/cache.xml"));
    FbxString text;
    FbxStatus status;
    EXPECT_EQ(cache->GetChannelCount(), 0);
    // The name is one the file does hold, but the cache has not been opened yet. That is reported
    // as a general failure, apart from the codes for a bad index or a null name further down.
    EXPECT_EQ(cache->GetChannelIndex("pCubeShape1", &status), -1);
    EXPECT_EQ(status.GetCode(), FbxStatus::eFailure);
    EXPECT_FALSE(cache->GetChannelName(0, text));
    ASSERT_TRUE(cache->OpenFileForRead());
    // With two channels the valid indices are 0 and 1, so these are the nearest values outside on
    // either side.
    for (int index : {-1, 2}) {
        // Cleared on each pass so that the code left by the previous query cannot satisfy the
        // check.
        status.Clear();
        EXPECT_FALSE(cache->GetChannelInterpretation(index, text, &status)) << index;
        EXPECT_EQ(status.GetCode(), FbxStatus::eIndexOutOfRange) << index;
    }
    status.Clear();
    EXPECT_EQ(cache->GetChannelIndex(nullptr, &status), -1);
    EXPECT_EQ(status.GetCode(), FbxStatus::eInvalidParameter);
    // Opening again reads the file afresh.
    ASSERT_TRUE(cache->OpenFileForRead());
    // Two and not four: opening an open cache replaces its channels, and no CloseFile is needed in
    // between.
    EXPECT_EQ(cache->GetChannelCount(), 2);
}

// The file is found at its absolute name, else at its relative one, with
// the separators of another system turned into forward slashes; with an
// unknown format, the extension tells the kind.
TEST_F(CacheFile, FileIsFoundAndItsKindKnown) {
    const fs::path corpus = sharedinputs::CorpusFile("caches/sine_mcsd_oversample/cache.xml");
    const fs::path copy = TempDir() / "found" / "shape.xml";
    fs::create_directories(copy.parent_path());
    // Overwriting is needed when the tests are repeated in one process, which uses the same
    // folder; copy_file would otherwise throw on the copy left by the first round.
    fs::copy_file(corpus, copy, fs::copy_options::overwrite_existing);
    std::string backslashed = copy.string();
    // Only the last separator is changed, giving "found\shape.xml" at the end. Where a backslash
    // is an ordinary character in file names, no such file exists unless the cache turns it back
    // into a slash.
    backslashed[backslashed.rfind('/')] = '\\';

    // Made without the Cache helper, which would set a format. This one stays at the unknown
    // format, so the opens below depend on the extension.
    FbxCache* cache = FbxCache::Create(mManager, "cache");
    // The relative name comes first and the absolute one second. Here the absolute name leads
    // nowhere, so the open succeeds through the relative one.
    cache->SetCacheFileName(copy.string().c_str(), (TempDir() / "nowhere.xml").string().c_str());
    ASSERT_TRUE(cache->OpenFileForRead());
    EXPECT_EQ(cache->GetChannelCount(), 2);
    cache->SetCacheFileName("", backslashed.c_str());
    ASSERT_TRUE(cache->OpenFileForRead());
    EXPECT_EQ(cache->GetChannelCount(), 2);
    // The extension in any case.
    const fs::path upper = TempDir() / "found" / "SHAPE.XML";
    fs::copy_file(corpus, upper, fs::copy_options::overwrite_existing);
    cache->SetCacheFileName("", upper.string().c_str());
    ASSERT_EQ(cache->GetCacheFileFormat(), FbxCache::eUnknownFileFormat);
    ASSERT_TRUE(cache->OpenFileForRead());
    EXPECT_EQ(cache->GetChannelCount(), 2);
    // A kind that is not read, and a file that is nowhere.
    FbxStatus status;
    // The name still leads to a readable file, so the format alone causes the refusal. The cache
    // was open before this call, and the failed open must leave it closed and without channels.
    cache->SetCacheFileFormat(FbxCache::eAlembic);
    EXPECT_FALSE(cache->OpenFileForRead(&status));
    EXPECT_EQ(status.GetCode(), FbxStatus::eFailure);
    EXPECT_FALSE(cache->IsOpen());
    EXPECT_EQ(cache->GetChannelCount(), 0);
    // The readable format is put back so that the next failure comes from the missing file alone.
    cache->SetCacheFileFormat(FbxCache::eMayaCache);
    cache->SetCacheFileName("nowhere.xml", (TempDir() / "nowhere.xml").string().c_str());
    status.Clear();
    EXPECT_FALSE(cache->OpenFileForRead(&status));
    EXPECT_EQ(status.GetCode(), FbxStatus::eFailure);
    EXPECT_NE(std::string(status.GetErrorString()).find("nowhere.xml"), std::string::npos);
}

// Damaged descriptions are refused with the reason, and leave the cache closed.
TEST_F(CacheFile, DamagedDescriptionsAreRefused) {
    // This text is well-formed, every element being closed in order, so the case is about the 200
    // nested elements and not about syntax.
    std::string deep = "<d><cacheType Type=\"OneFile\"/><Channels>";
    for (int i = 0; i < 200; ++i) deep += "<n>";
    for (int i = 0; i < 200; ++i) deep += "</n>";
    deep += "</Channels></d>";
    struct Case {
        const char* mName;
        // A std::string and not a C string, because one of the cases begins with a zero byte.
        std::string mText;
    };
    // The binary case needs its explicit length of 7, three control bytes and the four of "<a/>",
    // or the string would end at once. The unrelated case is well-formed but has no cacheType
    // element, so valid XML alone is not enough.
    const Case cases[] = {
        {"truncated.xml", "<?xml version=\"1.0\"?>\n<Cache_File>\n  <cacheType Type=\"OneFile\"/>\n  <Chan"},
        {"mismatched.xml", "<a><cacheType Type=\"OneFile\"></a></cacheType>"},
        {"empty.xml", ""},
        {"binary.xml", std::string("\x00\x01\x02<a/>", 7)},
        {"unrelated.xml", "<html><body>no cache here</body></html>"},
        {"deep.xml", deep},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.mName);
        FbxCache* cache = Cache(WriteFile(test.mName, test.mText));
        FbxStatus status;
        EXPECT_FALSE(cache->OpenFileForRead(&status));
        // A file that is found but cannot be used gives eInvalidFile, whereas a missing file or an
        // unread kind gives eFailure; callers can tell the two apart.
        EXPECT_EQ(status.GetCode(), FbxStatus::eInvalidFile);
        EXPECT_NE(std::string(status.GetErrorString()).find(test.mName), std::string::npos)
            << status.GetErrorString();
        EXPECT_FALSE(cache->IsOpen());
        EXPECT_EQ(cache->GetChannelCount(), 0);
    }
}

// A point-cache file: signature, version 1, point count, start frame,
// frames between samples and sample count, then three floats a point and
// sample.
std::string PointCache(int32_t pVersion, int32_t pPoints, float pStart, float pStep, int32_t pSamples,
                       long long pDataBytes) {
    // The 11 letters and their terminating zero make the 12 signature bytes. With the five 4-byte
    // fields after them the header is 32 bytes long.
    std::string bytes("POINTCACHE2", 12);
    // Copies four bytes as they lie in memory, so a value must be exactly 4 bytes wide, and the
    // bytes come out in the order of the machine running the test.
    auto put = [&](const void* pValue) { bytes.append(static_cast<const char*>(pValue), 4); };
    put(&pVersion), put(&pPoints), put(&pStart), put(&pStep), put(&pSamples);
    // The size of the data is a parameter of its own, not computed from the counts, so a test can
    // write a file that disagrees with its header.
    bytes.append(static_cast<size_t>(pDataBytes), '\0');
    return bytes;
}

TEST_F(CacheFile, PointCacheHeaderGivesItsChannel) {
    // 8 points by 5 samples by 12 bytes is 480 bytes of data, exactly what the header promises.
    const fs::path path = WriteFile("points.pc2", PointCache(1, 8, 1.0f, 0.5f, 5, 8 * 5 * 12));
    // The second pass leaves the format unknown, so the pc2 extension has to lead to the same
    // result.
    for (FbxCache::EFileFormat format : {FbxCache::eMaxPointCacheV2, FbxCache::eUnknownFileFormat}) {
        SCOPED_TRACE(format);
        FbxCache* cache = Cache(path, format);
        FbxStatus status;
        ASSERT_TRUE(cache->OpenFileForRead(&status)) << status.GetErrorString();
        EXPECT_STREQ(cache->GetDataFormat().Buffer(), "pc2");
        EXPECT_EQ(cache->GetDataDistribution(), FbxCache::eOneFile);
        ASSERT_EQ(cache->GetChannelCount(), 1);
        FbxString name, interpretation;
        ASSERT_TRUE(cache->GetChannelName(0, name));
        // The header has no field for a channel name; the expected name is the file's name without
        // its extension.
        EXPECT_STREQ(name.Buffer(), "points");
        EXPECT_EQ(cache->GetChannelIndex("points"), 0);
        ASSERT_TRUE(cache->GetChannelInterpretation(0, interpretation));
        EXPECT_STREQ(interpretation.Buffer(), "positions");
        EXPECT_EQ(cache->GetChannelPointCount(0), 8);
        FbxCache::EChannelDataType type;
        ASSERT_TRUE(cache->GetChannelDataType(0, type));
        EXPECT_EQ(type, FbxCache::eFloatVectorArray);
        FbxTime rate, start, stop;
        ASSERT_TRUE(cache->GetChannelSamplingRate(0, rate));
        // A point cache counts in frames, not in description ticks, and both start and step may be
        // fractions of a frame.
        EXPECT_EQ(rate, FbxTime::FromFramePrecise(0.5));
        ASSERT_TRUE(cache->GetAnimationRange(0, start, stop));
        EXPECT_EQ(start, FbxTime::FromFramePrecise(1.0));
        // The last sample lies one step less than the sample count after the start: 1 + (5 - 1) *
        // 0.5 = 3.
        EXPECT_EQ(stop, FbxTime::FromFramePrecise(3.0));
    }
}

TEST_F(CacheFile, DamagedPointCachesAreRefused) {
    struct Case {
        const char* mName;
        std::string mBytes;
    };
    // One point and one sample with 12 bytes of data make a consistent file, so changing the first
    // byte leaves the signature as its only fault.
    std::string wrongSignature = PointCache(1, 1, 0, 1, 1, 12);
    wrongSignature[0] = 'Q';
    // Each row breaks one rule. The short file stops at 20 of the 32 header bytes, after the point
    // count. In the truncated one, the two counts multiplied by 12 exceed even 64 bits, so a size
    // check that lets the product wrap could accept it. The last row needs 4 * 2 * 12 = 96 bytes
    // and has 95, which pins the limit to the byte.
    const Case cases[] = {
        {"short.pc2", PointCache(1, 1, 0, 1, 1, 0).substr(0, 20)},
        {"signature.pc2", wrongSignature},
        {"version.pc2", PointCache(2, 1, 0, 1, 1, 12)},
        {"negative.pc2", PointCache(1, -1, 0, 1, 1, 0)},
        {"step.pc2", PointCache(1, 1, 0, 0, 1, 12)},
        // Counts that promise far more data than the file holds.
        {"truncated.pc2", PointCache(1, 0x7fffffff, 0, 1, 0x7fffffff, 12)},
        {"short_data.pc2", PointCache(1, 4, 0, 1, 2, 4 * 2 * 12 - 1)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.mName);
        FbxCache* cache = Cache(WriteFile(test.mName, test.mBytes), FbxCache::eMaxPointCacheV2);
        FbxStatus status;
        EXPECT_FALSE(cache->OpenFileForRead(&status));
        EXPECT_EQ(status.GetCode(), FbxStatus::eInvalidFile);
        // The reason must name the file, so that a caller opening many caches can tell which one
        // was refused.
        EXPECT_NE(std::string(status.GetErrorString()).find(test.mName), std::string::npos)
            << status.GetErrorString();
        EXPECT_FALSE(cache->IsOpen());
    }
}

}  // namespace
