// The file header (binary magic or text banner) and the header extension
// block that every FBX file begins with.
#include <cstdio>
#include <cstring>

#include "fbxformat/container/FbxCipherFile.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldContainerState.h"

namespace fbxcontainer_detail {
// Used by WriteHeaderExtensionFields to decide whether the OtherFlags block is needed and whether
// it carries FlagIOPlugin.
bool WriterIsFbx(const FbxFormatWriter* pWriter);
}

namespace {
// The literal has 20 characters, so the array of 21 also holds the terminating zero. Both the copy
// on writing and the comparison on reading cover that zero.
constexpr char kBinaryMagic[21] = "Kaydara FBX Binary  ";
// Accepted by ReadBinaryMagic but not written by WriteBinaryMagic. It has the same 21 bytes as
// kBinaryMagic, so the bytes that follow it sit at the same offsets.
constexpr uint8_t kOtherBinaryMagic[21] = {0x41, 0x75, 0x74, 0x6F, 0x64, 0x65, 0x73, 0x6B, 0x20, 0x46, 0x42,
                                           0x58, 0x20, 0x42, 0x69, 0x6E, 0x61, 0x72, 0x79, 0x20, 0x00};
// Our engine names itself as the maker of every file it writes.
constexpr const char* kCreator = "Vantrel FBX engine version 2020.0.1";
}  // namespace

// First step of WriteFileStart. The return value tells whether the file was open; a failed write
// does not change it, and has to be noticed later through mStatus or through the HasError test in
// StartFileBody.
bool FbxFieldContainer::WriteFileMagic() {
    FbxFieldContainerState& s = *mImpl->mState;
    if (!s.FileOpen()) {
        mStatus->SetCode(FbxStatus::eFailure, "Unable to create file %s", s.fullPath.Buffer());
        return false;
    }
    if (s.binary)
        WriteBinaryMagic();
    else
        WriteAsciiBanner();
    s.writing = true;
    s.CheckWriteError();
    return true;
}

void FbxFieldContainer::WriteBinaryMagic() {
    FbxFieldContainerState& s = *mImpl->mState;
    if (!s.binary) return;
    // Layout of the 27 bytes: the magic at 0 to 20, 0x1A at 21, the byte order flag at 22 and a
    // four-byte version at 23 to 26. ReadBinaryMagic depends on the same offsets.
    uint8_t header[27] = {};
    std::memcpy(header, kBinaryMagic, 21);
    header[21] = 0x1A;
    // ReadBinaryMagic takes zero here to mean that the version needs no byte swap.
    header[22] = 0;
    // Versions below 6000 are stated as 3000 here. The real number goes into the FBXVersion field
    // of the header extension, which the reader lets replace this one: a file of version 5800 has
    // 3000 in these bytes and 5800 in that field.
    const uint32_t version = s.fileVersion < 6000 ? 3000u : uint32_t(s.fileVersion);
    std::memcpy(header + 23, &version, 4);
    s.WriteBytes(header, sizeof header);
}

void FbxFieldContainer::WriteAsciiBanner() {
    FbxFieldContainerState& s = *mImpl->mState;
    int major, minor, revision;
    SplitFileVersion(s.fileVersion, &major, &minor, &revision);
    // The first line has the shape that the nine-item scan of ParseAsciiBanner expects, such as ";
    // FBX 7.4.0 project file", which reads back as 7 * 1000 + 4 * 100 + 0 = 7400. Changing its
    // words or separators would make the reader miss the banner.
    const FbxString banner =
        FbxString::Format("; FBX %d.%d.%d project file\n; %s\n\n", major, minor, revision,
                          "----------------------------------------------------");
    s.topFile->WriteText(banner.Buffer(), banner.GetLen());
}

// The steps return nothing, so success is read from mStatus at the end. An error left in mStatus
// from before the call therefore makes this answer false as well.
bool FbxFieldContainer::WriteHeaderExtension(FbxIOFileHeaderInfo* pHeaderInfo) {
    StartHeaderExtension();
    WriteHeaderExtensionFields(pHeaderInfo);
    FinishHeaderExtension();
    return mStatus->GetCode() == FbxStatus::eSuccess;
}

// Leaves the field and its block open for the fields that follow; FinishHeaderExtension closes
// both.
void FbxFieldContainer::StartHeaderExtension() {
    StartField("FBXHeaderExtension");
    StartBlock();
}

void FbxFieldContainer::WriteHeaderExtensionFields(FbxIOFileHeaderInfo* pHeaderInfo) {
    FbxFieldContainerState& s = *mImpl->mState;
    // The reader chooses which parts to look for by this number. 1004 goes with files from 7700
    // on, the same limit at which TCDefinition is written below, and the reader asks for
    // TCDefinition only above 1003.
    WriteIntField("FBXHeaderVersion", s.fileVersion < 7700 ? 1003 : 1004);
    WriteIntField("FBXVersion", s.fileVersion);
    // ReadHeaderExtension looks for this field in binary files only, and accepts no values but 0
    // and 1.
    if (s.binary) WriteIntField("EncryptionType", s.encrypted ? 1 : 0);
    // The block is left out unless a resolution mode is known. On reading, a missing block leaves
    // mIsSet false, as ReadFileHeader has cleared it beforehand.
    if (pHeaderInfo && pHeaderInfo->mCurrentCameraResolution.mIsSet &&
        !pHeaderInfo->mCurrentCameraResolution.mCameraResolutionMode.IsEmpty()) {
        const FbxHeaderCameraResolution& camera = pHeaderInfo->mCurrentCameraResolution;
        StartField("CurrentCameraResolution");
        StartBlock();
        WriteStringField("CameraName", camera.mCameraName);
        WriteStringField("CameraResolutionMode", camera.mCameraResolutionMode);
        WriteDoubleField("CameraResolutionW", camera.mCameraResolutionW);
        WriteDoubleField("CameraResolutionH", camera.mCameraResolutionH);
        FinishBlock();
        FinishField();
    }
    const FbxLocalDateTime& t = s.creationTime;
    StartField("CreationTimeStamp");
    StartBlock();
    // The reader ignores the stamp unless this is above 999.
    WriteIntField("Version", 1000);
    const struct {
        const char* name;
        int value;
    } stamp[] = {{"Year", t.mYear},     {"Month", t.mMonth},   {"Day", t.mDay},
                 {"Hour", t.mHour},     {"Minute", t.mMinute}, {"Second", t.mSecond},
                 {"Millisecond", t.mMillisecond}};
    for (const auto& part : stamp) WriteIntField(part.name, part.value);
    FinishBlock();
    FinishField();
    WriteStringField("Creator", kCreator);
    const bool fbxWriter = s.writer && fbxcontainer_detail::WriterIsFbx(s.writer);
    // Skips the block when it would be empty. An FBX writer at 7700 or later gets TCDefinition
    // alone, another writer at 7400 gets FlagIOPlugin alone, another writer at 7700 gets both, and
    // an FBX writer at 7400 gets no block. Without a writer there is no block either.
    if (s.writer && !(s.fileVersion < 7700 && fbxWriter)) {
        StartField("OtherFlags");
        StartBlock();
        if (s.fileVersion >= 7700) WriteIntField("TCDefinition", GetGlobalTimeCodeDefinition());
        if (!fbxWriter) WriteIntField("FlagIOPlugin", 1);
        FinishBlock();
        FinishField();
    }
}

void FbxFieldContainer::FinishHeaderExtension() {
    FinishBlock();
    FinishField();
}

// Runs after the header extension is closed, because that part stays in plain even in an encrypted
// file.
bool FbxFieldContainer::StartFileBody() {
    FbxFieldContainerState& s = *mImpl->mState;
    if (s.binary && s.encrypted && !StartEncipheredBody()) return false;
    if (s.topFile->HasError()) {
        mStatus->SetCode(FbxStatus::eFailure);
        return false;
    }
    // Tell is called after the cipher layer is in place, so the recorded start is where the body
    // begins and not where the key block does. Starts and versions are pushed together to keep the
    // two lists in step.
    s.sectionStarts.push_back(s.Tell());
    s.sectionVersions.push_back(s.fileVersion);
    s.sectionIndex = 0;
    WriteFileIdentity();
    return true;
}

bool FbxFieldContainer::WriteFileStart(FbxIOFileHeaderInfo* pHeaderInfo) {
    // The order is that of the bytes in the file, and the first step that fails stops the rest.
    return WriteFileMagic() && WriteHeaderExtension(pHeaderInfo) && StartFileBody();
}

// On success the position stands just behind the 27 header bytes. On failure it goes back to where
// it was and the state is untouched, so that ParseAsciiBanner can look at the same bytes.
bool FbxFieldContainer::ReadBinaryMagic() {
    FbxFieldContainerState& s = *mImpl->mState;
    const int64_t start = s.Tell();
    uint8_t header[27];
    // A file too short for the header is not binary.
    if (s.topFile->Read(header, sizeof header) == sizeof header &&
        (std::memcmp(header, kBinaryMagic, 21) == 0 || std::memcmp(header, kOtherBinaryMagic, 21) == 0)) {
        s.byteSwap = header[22] != 0;
        uint32_t version;
        std::memcpy(&version, header + 23, 4);
        // The four bytes 00 00 1D 4C load as 0x4C1D0000 on a little-endian machine; swapped they
        // give 0x00001D4C, which is 7500.
        if (s.byteSwap) version = __builtin_bswap32(version);
        // A number above the range of int is capped, as it would otherwise turn negative and pass
        // for a very old version.
        s.fileVersion = static_cast<int>(std::min<uint32_t>(version, 0x7fffffff));
        s.binary = true;
        return true;
    }
    s.Seek(start);
    return false;
}

// Only looks at the first line. The position is put back before the line is judged, so with or
// without a banner the header extension is searched from the same place.
bool FbxFieldContainer::ParseAsciiBanner() {
    FbxFieldContainerState& s = *mImpl->mState;
    const int64_t start = s.Tell();
    char line[64] = {};
    const bool got = s.topFile->ReadString(line, sizeof line, false) != nullptr;
    s.Seek(start);
    if (!got) return false;
    char comment = 0, separator1 = 0, separator2 = 0;
    char product[64] = {}, word1[64] = {}, word2[64] = {};
    int major = 0, minor = 0, revision = 0;
    // "; FBX 7.4.0 project file" fills nine items: the semicolon, the product, 7, a dot, 4, a dot,
    // 0 and the two words.
    int items = std::sscanf(line, "%c %63s %d%c%d%c%d %63s %63s", &comment, product, &major, &separator1, &minor,
                            &separator2, &revision, word1, word2);
    bool sevenItems = false;
    if (items != 9) {
        // The older form has no revision. On "; Filmbox 3.0 project file" the first scan stops
        // after six items and leaves the space behind the 0 in separator2, so both values are set
        // again here before the shared check below tests for a dot.
        revision = 0;
        separator2 = '.';
        items = std::sscanf(line, "%c %63s %d%c%d %63s %63s", &comment, product, &major, &separator1, &minor, word1,
                            word2);
        if (items != 7) return false;
        sevenItems = true;
    }
    auto sameIgnoringCase = [](const char* a, const char* b) { return FbxString(a).CompareNoCase(b) == 0; };
    // The product name is not tested here, so a banner of another product passes if its
    // punctuation and the two words fit.
    if (comment != ';' || separator1 != '.' || separator2 != '.' || !sameIgnoringCase(word1, "project") ||
        !sameIgnoringCase(word2, "file"))
        return false;
    if (sevenItems && std::strcmp(product, "Filmbox") == 0) {
        // These old releases have fixed numbers, several of which the formula below would not
        // give: 2.7 stands for 2001 and not 2700, and 4.5 for 4050 and not 4500. A pair that is
        // not listed falls through to the formula.
        static const struct {
            int major, minor, version;
        } kLegacy[] = {{1, 5, 1000}, {2, 7, 2001}, {3, 0, 3000}, {4, 0, 4000}, {4, 1, 4001}, {4, 5, 4050}};
        for (const auto& legacy : kLegacy) {
            if (legacy.major == major && legacy.minor == minor) {
                s.fileVersion = legacy.version;
                return true;
            }
        }
    }
    // Versions that cannot be a product's are not a banner.
    if (major < 0 || major > 1000000 || minor < 0 || revision < 0) return false;
    // Taking one digit of the minor and two of the revision keeps them out of the thousands: 6.1.0
    // gives 6000 + 100 + 0 = 6100. The limit on major above keeps the product within int.
    s.fileVersion = major * 1000 + (minor % 10) * 100 + revision % 100;
    return true;
}

// A file without the extension is no error: the answer is true and the version found earlier
// stands. With a null pHeaderInfo the version and encryption are still read into the state, which
// ReadFileHeader uses to learn the version of a text file that has no banner.
bool FbxFieldContainer::ReadHeaderExtension(int64_t* pPosition, FbxIOFileHeaderInfo* pHeaderInfo) {
    FbxFieldContainerState& s = *mImpl->mState;
    int64_t after = *pPosition;
    std::unique_ptr<FbxFieldBlock> owned;
    bool found = false;
    // A text read for the header alone starts with its first part; when the
    // header is not complete in it, the whole text is read.
    for (const bool headerOnly : {s.headerOnly, false}) {
        owned = std::make_unique<FbxFieldBlock>(s.topFile.get(), *pPosition, s.binary, s.byteSwap, s.wide ? 1 : 0);
        if (!s.ShareAsciiText(*owned, headerOnly)) {
            mStatus->SetCode(FbxStatus::eInvalidFile, "File is corrupted %s", s.fullPath.Buffer());
            return false;
        }
        found = owned->SeekFirstBlockNamed("FBXHeaderExtension", &after);
        // One pass is enough for a binary file or a text that is fully loaded. With a partial
        // text, a block that reaches the end of the loaded part may have been cut there, so it
        // counts as complete only if it ends before that; otherwise the second pass loads
        // everything.
        if (s.binary || !s.asciiText->IsPartial() || (found && owned->GetEnd() < s.asciiText->Size())) break;
    }
    if (!found) return true;
    s.versionStated = true;
    FbxFieldBlock& block = *owned;
    if (!block.ParseBlock()) {
        mStatus->SetCode(FbxStatus::eInvalidFile, "File is corrupted %s", s.fullPath.Buffer());
        return false;
    }
    FbxFieldBlock* previous = s.currentBlock;
    // The field readers work on the current block, so the header's block takes that place for a
    // while. It belongs to this call, so there must be no return between here and the line that
    // restores the previous block, or the state would keep a pointer to a destroyed block.
    s.currentBlock = &block;
    bool result = true;
    const int headerVersion = ReadIntField("FBXHeaderVersion", 0);
    // Replaces the version taken from the magic or the banner, and becomes 0 when the field is
    // missing.
    s.fileVersion = ReadIntField("FBXVersion", 0);
    if (pHeaderInfo) pHeaderInfo->mFileVersion = s.fileVersion;
    if (s.binary) {
        const int encryption = ReadIntField("EncryptionType", 0);
        if (encryption != 0 && encryption != 1) {
            mStatus->SetCode(FbxStatus::eFailure, "Encryption type is not supported");
            // Notes the failure without returning, so that the current block is still restored
            // below.
            result = false;
        }
        s.encrypted = encryption == 1;
    }
    if (pHeaderInfo) {
        // The parts are asked for by header version: the camera from 1001, the time stamp and
        // creator from 1002, OtherFlags from 1003 and TCDefinition from 1004.
        if (headerVersion > 1000 && FindField("CurrentCameraResolution")) {
            if (EnterBlock()) {
                FbxHeaderCameraResolution& camera = pHeaderInfo->mCurrentCameraResolution;
                camera.mCameraName = ReadStringField("CameraName", "");
                camera.mCameraResolutionMode = ReadStringField("CameraResolutionMode", "");
                camera.mCameraResolutionW = ReadDoubleField("CameraResolutionW", 0);
                camera.mCameraResolutionH = ReadDoubleField("CameraResolutionH", 0);
                camera.mIsSet = true;
                ExitBlock();
            }
            // Pairs with the FindField that succeeded, and so runs even when the block could not
            // be entered.
            CloseField();
        }
        if (headerVersion > 1001) {
            if (FindField("CreationTimeStamp")) {
                if (EnterBlock()) {
                    if (ReadIntField("Version", 0) > 999) {
                        FbxLocalDateTime& t = pHeaderInfo->mCreationTimeStamp;
                        t.mYear = ReadIntField("Year", 0);
                        t.mMonth = ReadIntField("Month", 0);
                        t.mDay = ReadIntField("Day", 0);
                        t.mHour = ReadIntField("Hour", 0);
                        t.mMinute = ReadIntField("Minute", 0);
                        t.mSecond = ReadIntField("Second", 0);
                        t.mMillisecond = ReadIntField("Millisecond", 0);
                        // Tells a stamp that was read from one that is absent or has a Version
                        // below 1000.
                        pHeaderInfo->mCreationTimeStampPresent = true;
                    }
                    ExitBlock();
                }
                CloseField();
            }
            pHeaderInfo->mCreator = ReadStringField("Creator", "");
        }
        if (headerVersion > 1002 && FindField("OtherFlags")) {
            if (EnterBlock()) {
                if (headerVersion > 1003) s.tcDefinition = ReadIntField("TCDefinition", 0);
                pHeaderInfo->mFlagIOPlugin = ReadIntField("FlagIOPlugin", 0) == 1;
                pHeaderInfo->mFlagPLE = ReadIntField("FlagPLE", 0) == 1;
                ExitBlock();
            }
            CloseField();
        }
        // Called while the header's block is still current, so the callee can use the field
        // readers on it. Its refusal fails the whole read.
        if (result) result = pHeaderInfo->AcceptExtraHeaderFields(this);
    }
    block.ReleaseChildChain();
    s.currentBlock = previous;
    // For a text file the position stays at the start, and ReadFileHeader records that as the
    // start of its one section.
    if (s.binary) *pPosition = after;
    return result;
}

// False does not always come with an error in mStatus: a file that is not open and a version meant
// for the other record width are refused silently. The version has to be settled first, since the
// record width, and with it the parsing of the extension, depends on it.
bool FbxFieldContainer::ReadFileHeader(bool pStrict, bool pCheckCrc, bool pOpenMainSection,
                                       FbxIOFileHeaderInfo* pHeaderInfo) {
    FbxFieldContainerState& s = *mImpl->mState;
    if (pHeaderInfo) {
        // Clears what an earlier file may have left, because the extension reader sets these flags
        // but does not reset them.
        pHeaderInfo->mCurrentCameraResolution.mIsSet = false;
        pHeaderInfo->mCreationTimeStampPresent = false;
    }
    if (!s.FileOpen()) return false;
    ++fbxcontainer_detail::tReadCounts.mHeaderReads;
    s.versionStated = true;
    if (!ReadBinaryMagic()) {
        s.binary = false;
        if (!ParseAsciiBanner()) {
            // Without the leading comment, the header extension's "FBXVersion"
            // tells the version of a text file.
            const int64_t start = s.Tell();
            char head[64];
            const size_t got = s.topFile->Read(head, sizeof head);
            s.Seek(start);
            s.fileVersion = 0;
            // A zero byte among the first 64 means this is not text, so no parse is tried and the
            // version stays 0.
            if (got > 0 && !std::memchr(head, 0, got)) {
                s.headerOnly = true;
                int64_t at = start;
                // This pass only looks for the version. The header info is filled by the second
                // call below, once the record width is settled.
                if (!ReadHeaderExtension(&at, nullptr)) return false;
                s.Seek(start);
            }
            if (s.fileVersion <= 0) {
                if (pStrict) {
                    mStatus->SetCode(FbxStatus::eFailure, "File is corrupted %s", s.fullPath.Buffer());
                    return false;
                }
                // A lenient caller gets the oldest version number used here, with versionStated
                // telling that it was assumed.
                s.fileVersion = 1000;
                s.versionStated = false;
            }
        }
    }
    // Each record width reads its own versions; unless the header chooses
    // the width, the caller may retry with the other container, so this
    // refusal says nothing.
    const auto otherWidth = [&s] { return (s.wide && s.fileVersion <= 7400) || (!s.wide && s.fileVersion >= 7500); };
    // Wide records refuse versions up to 7400 and narrow ones refuse 7500 and above, so 7450 suits
    // both. The test is repeated after a switch of width, because the refusal below must judge the
    // width now in use.
    if (s.widthFromHeader && otherWidth()) UseRecordWidth(!s.wide);
    if (otherWidth()) return false;
    s.versionAtLeast2000 = s.fileVersion >= 2000;
    s.headerOnly = !pOpenMainSection;
    int64_t position = s.Tell();
    if (!ReadHeaderExtension(&position, pHeaderInfo)) return false;
    s.Seek(position);
    const int major = s.fileVersion / 1000;
    // Tested after the header extension, as FBXVersion may have changed the number. Version 7500
    // gives major 7, which also needs fbx7Mode.
    if (major > 7 || (major == 7 && !s.fbx7Mode)) {
        int minor, revision;
        SplitFileVersion(s.fileVersion, nullptr, &minor, &revision);
        mStatus->SetCode(FbxStatus::eInvalidFileVersion, "FBX file version %d.%d.%d is not supported in this product",
                         major, minor, revision);
        s.sectionVersions.clear();
        return false;
    }
    if (s.encrypted) {
        // The check comes before OpenEncipheredBody, which puts the cipher layer over topFile.
        if (pCheckCrc && s.openMode != 1 && !VerifyFileCrc()) return false;
        if (!OpenEncipheredBody()) return false;
    }
    if (s.binary) {
        if (!ReadSectionTable()) return false;
    } else {
        // A text file has no section table, so it gets a single section with the version of the
        // file.
        s.sectionStarts.assign(1, position);
        s.sectionVersions.assign(1, s.fileVersion);
    }
    return pOpenMainSection ? OpenMainSection() : true;
}

// The key block and everything after it: a null record closes the plain
// header extension, the key block follows in plain, and from the body start
// on every byte goes through the cipher layer.
bool FbxFieldContainer::StartEncipheredBody() {
    FbxFieldContainerState& s = *mImpl->mState;
    s.blockDepth = 0;
    fbxrecords::WriteNullRecord(*mImpl);
    mImpl->SetRecordStart(0, 0);
    uint8_t key[16];
    // Also fills key, which the cipher layer below needs. A short count means the block was not
    // fully written.
    if (FbxCipherFile::WriteKeyBlock(*s.topFile, key) != size_t(FbxCipherFile::kKeyBlockBytes)) {
        mStatus->SetCode(FbxStatus::eFailure, "Write error");
        return false;
    }
    return PutCipherLayer(key, FbxFieldFile::eWriting);
}

// Expects the position to be at the key block. Reading it leaves the file at the start of the
// enciphered body, which is where PutCipherLayer begins.
bool FbxFieldContainer::OpenEncipheredBody() {
    FbxFieldContainerState& s = *mImpl->mState;
    uint8_t key[16];
    if (FbxCipherFile::ReadKeyBlock(*s.topFile, key) != size_t(FbxCipherFile::kKeyBlockBytes)) {
        mStatus->SetCode(FbxStatus::eInvalidFile, "File is corrupted %s", s.fullPath.Buffer());
        return false;
    }
    return PutCipherLayer(key, FbxFieldFile::eReading);
}

bool FbxFieldContainer::PutCipherLayer(const uint8_t pKey[16], int pState) {
    FbxFieldContainerState& s = *mImpl->mState;
    FbxFieldFile* below = s.topFile.release();
    // The layer starts at the lower file's current position, so the key block must have been
    // written or read before this point.
    auto cipher = std::make_unique<FbxCipherFile>(pKey, below->Tell(), below, pState, true);
    const bool ready = cipher->IsReady();
    // Put in place even when it is not ready: release has emptied topFile above, and without this
    // the state would be left with no file.
    s.topFile = std::move(cipher);
    if (!ready) mStatus->SetCode(FbxStatus::eFailure, "Encryption type is not supported");
    return ready;
}
