// Reading what a cache file tells of its channels: the XML description of
// the "mcc" and "mcx" kinds, and the header of a point-cache ("pc2") file.
// Only the description or header is read; the sample data stay on disk.

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kit/core/FbxStatus.h"
#include "kit/deformers/FbxCache.h"
#include "kit/io/FbxPath.h"
#include "kit/io/FbxPathProbe.h"
#include "kit/io/FbxXmlTree.h"

namespace {

// Description times count 6000 ticks a second.
constexpr FbxLongLong kTicksPerSecond = 6000;
static_assert(FBXKIT_TC_SECOND % kTicksPerSecond == 0, "a tick is a whole number of kit time units");
// The assertion above makes this division exact, so turning ticks into kit time is a plain
// multiplication with no rounding.
constexpr FbxLongLong kTimePerTick = FBXKIT_TC_SECOND / kTicksPerSecond;
// Larger tick counts would not fit a kit time.
constexpr FbxLongLong kMaxTicks = (1ll << 62) / kTimePerTick;

// A whole decimal number filling the text, within the ticks a time holds.
bool ParseTicks(const std::string& pText, FbxLongLong& pTicks) {
    // An empty attribute is refused here, so "present but blank" counts the same as "not given"
    // for the callers.
    if (pText.empty()) return false;
    const char* begin = pText.c_str();
    char* end = nullptr;
    // strtoll reports overflow only through errno and never clears it, so a value left by an
    // earlier call would make a good number look bad.
    errno = 0;
    const long long value = std::strtoll(begin, &end, 10);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    // The limits are checked on both sides, so a later multiplication by kTimePerTick stays within
    // 2^62 either way. "250" and "250 " pass; "250x", "2.5" and a text without digits fail. pTicks
    // is written only on success.
    if (errno != 0 || end == begin || *end != '\0' || value > kMaxTicks || value < -kMaxTicks) return false;
    pTicks = value;
    return true;
}

// Takes the attribute pointer as the XML element returns it, so an absent attribute (null) and an
// unreadable one both give false. pTime then keeps its value. For example, "250" ticks are
// 250/6000 of a second, about 0.0417 s, which is one frame at 24 frames a second.
bool ParseTickTime(const std::string* pText, FbxTime& pTime) {
    FbxLongLong ticks = 0;
    if (!pText || !ParseTicks(*pText, ticks)) return false;
    pTime = FbxTime(ticks * kTimePerTick);
    return true;
}

// Names must match exactly, case included. An absent or unknown name gives eUnknownData and does
// not fail the read, so the channel is still listed.
FbxCache::EChannelDataType DataTypeNamed(const std::string* pName) {
    if (!pName) return FbxCache::eUnknownData;
    static const struct {
        const char* mName;
        FbxCache::EChannelDataType mType;
    } kTypes[] = {
        {"DoubleArray", FbxCache::eDoubleArray},         {"DoubleVectorArray", FbxCache::eDoubleVectorArray},
        {"Int32Array", FbxCache::eInt32Array},           {"FloatArray", FbxCache::eFloatArray},
        {"FloatVectorArray", FbxCache::eFloatVectorArray},
    };
    for (const auto& entry : kTypes)
        if (*pName == entry.mName) return entry.mType;
    return FbxCache::eUnknownData;
}

// Like the data type, an absent or unknown sampling name is reported as unknown, not as an error.
FbxCache::ESamplingType SamplingNamed(const std::string* pName) {
    if (!pName) return FbxCache::eUnknownSampling;
    if (*pName == "Regular") return FbxCache::eRegular;
    if (*pName == "Irregular") return FbxCache::eIrregular;
    return FbxCache::eUnknownSampling;
}

// Caches named on another system may carry its separators.
FbxString WithForwardSlashes(const FbxString& pPath) {
    FbxString path = pPath;
    path.ReplaceAll('\\', '/');
    return path;
}

// The file to open: the absolute name when something is there, else the
// relative one; each as written, then with forward slashes. Empty when
// nothing is found (network and device paths are never looked at).
FbxString LocateCacheFile(const FbxString& pRelative, const FbxString& pAbsolute) {
    // The order matters: both spellings of the absolute name are tried before the relative name is
    // looked at. An empty name is skipped, so it is never probed.
    for (const FbxString* name : {&pAbsolute, &pRelative}) {
        if (name->IsEmpty()) continue;
        if (FbxPathExistsLocally(name->Buffer())) return *name;
        const FbxString slashed = WithForwardSlashes(*name);
        // A name without backslashes is unchanged by the replacement, and the comparison saves a
        // second probe of the same path. "caches\a.xml" is tried as written and then as
        // "caches/a.xml".
        if (slashed != *name && FbxPathExistsLocally(slashed.Buffer())) return slashed;
    }
    return FbxString();
}

// pExtension must be given in lower case, since only the path's side is folded. The folding covers
// A to Z by hand and so does not depend on the locale: "XML" and "Xml" both match "xml".
bool LowerExtensionIs(const FbxString& pPath, const char* pExtension) {
    std::string extension = FbxPathUtils::GetExtensionName(pPath.Buffer()).Buffer();
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return extension == pExtension;
}

}  // namespace

bool FbxCache::OpenFileForRead(FbxStatus* pStatus) {
    // The readers take a status by reference, so a local one stands in when the caller passes
    // none.
    FbxStatus local;
    FbxStatus& status = pStatus ? *pStatus : local;
    // Closing first matters because the readers append to mChannels and set only the fields the
    // new file mentions. Anything left over would mix with the new file's data. It also means that
    // a failed open leaves the cache closed, not on its former file.
    if (mOpen) CloseFile();
    FbxString relative, absolute;
    GetCacheFileName(relative, absolute);
    const FbxString path = LocateCacheFile(relative, absolute);
    if (path.IsEmpty()) {
        status.SetCode(FbxStatus::eFailure, "Cache file not found: \"%s\"",
                       (absolute.IsEmpty() ? relative : absolute).Buffer());
        return false;
    }
    // A format set on the object wins over the extension. The extension is consulted only for an
    // unknown format, and the result stays local: the CacheFileType property is not changed.
    EFileFormat format = GetCacheFileFormat();
    if (format == eUnknownFileFormat) {
        if (LowerExtensionIs(path, "xml")) format = eMayaCache;
        else if (LowerExtensionIs(path, "pc2")) format = eMaxPointCacheV2;
    }
    bool ok = false;
    switch (format) {
        case eMayaCache: ok = ReadDescription(path.Buffer(), status); break;
        case eMaxPointCacheV2: ok = ReadPointCacheHeader(path.Buffer(), status); break;
        // Reached for eAlembic and for an unknown format whose extension is neither "xml" nor
        // "pc2".
        default: status.SetCode(FbxStatus::eFailure, "Cache \"%s\": its kind of file is not read", path.Buffer());
    }
    // A reader may have stored part of what it read before it failed, so the fields are reset here
    // in one place. mOpen is set only after a reader succeeds, and the channel getters depend on
    // it.
    if (!ok) {
        ForgetFile();
        return false;
    }
    mOpen = true;
    return true;
}

// Closing twice is reported as a failure but changes nothing. No file handle is involved: the
// readers finish with the file before they return, so closing only clears what was learned.
bool FbxCache::CloseFile(FbxStatus* pStatus) {
    if (!mOpen) {
        if (pStatus) pStatus->SetCode(FbxStatus::eFailure, "The cache file is not open");
        return false;
    }
    ForgetFile();
    return true;
}

// Puts each field the two readers may write back to its initial value. A new field filled by a
// reader has to be reset here too, or it would survive into the next file.
void FbxCache::ForgetFile() {
    mOpen = false;
    mDistribution = eUnknownDistribution;
    mDataFormat.Clear();
    mVersion.Clear();
    mHasTimePerFrame = false;
    mTimePerFrame = FbxTime();
    mChannels.clear();
}

// Fills the fields straight from the XML and relies on the caller to have cleared them before and
// to clear them after a failure. Missing or unknown details leave the "unknown" defaults. Only an
// unreadable file, or one with neither a cache type nor channels, is an error.
bool FbxCache::ReadDescription(const char* pPath, FbxStatus& pStatus) {
    FbxXmlElement root;
    std::string error;
    if (!FbxReadXmlFile(pPath, root, error)) {
        pStatus.SetCode(FbxStatus::eInvalidFile, "Cache description \"%s\": %s", pPath, error.c_str());
        return false;
    }
    // Writers name the document element as they like: what it holds counts.
    const FbxXmlElement* cacheType = root.Child("cacheType");
    // Either element alone is enough: a description with a cache type but no channels opens with a
    // channel count of 0.
    const FbxXmlElement* channels = root.Child("Channels");
    if (!cacheType && !channels) {
        pStatus.SetCode(FbxStatus::eInvalidFile, "Cache description \"%s\": no cache type and no channels", pPath);
        return false;
    }
    if (cacheType) {
        // An unrecognised Type leaves the distribution unknown, while Format is kept as written
        // and is not checked against the known kinds.
        if (const std::string* type = cacheType->Attribute("Type")) {
            if (*type == "OneFile") mDistribution = eOneFile;
            else if (*type == "OneFilePerFrame") mDistribution = eOneFilePerFrame;
        }
        if (const std::string* format = cacheType->Attribute("Format")) mDataFormat = format->c_str();
    }
    if (const FbxXmlElement* perFrame = root.Child("cacheTimePerFrame"))
        mHasTimePerFrame = ParseTickTime(perFrame->Attribute("TimePerFrame"), mTimePerFrame);
    if (const FbxXmlElement* version = root.Child("cacheVersion"))
        if (const std::string* text = version->Attribute("Version")) mVersion = text->c_str();
    if (channels) {
        // Each child element becomes one channel, whatever its tag is called, so channel indices
        // follow the order in the document.
        for (const FbxXmlElement& element : channels->mChildren) {
            ChannelInfo channel;
            if (const std::string* name = element.Attribute("ChannelName")) channel.mName = name->c_str();
            if (const std::string* meaning = element.Attribute("ChannelInterpretation"))
                channel.mInterpretation = meaning->c_str();
            channel.mType = DataTypeNamed(element.Attribute("ChannelType"));
            channel.mSampling = SamplingNamed(element.Attribute("SamplingType"));
            channel.mHasRate = ParseTickTime(element.Attribute("SamplingRate"), channel.mRate);
            // A range needs both ends. With a good StartTime and a bad EndTime, mStart is already
            // written but mHasRange stays false, and GetAnimationRange goes by that flag.
            channel.mHasRange = ParseTickTime(element.Attribute("StartTime"), channel.mStart) &&
                                ParseTickTime(element.Attribute("EndTime"), channel.mStop);
            mChannels.push_back(std::move(channel));
        }
    }
    return true;
}

// Checks the 32-byte header and the file's size, then describes the whole file as one channel. The
// object's fields are written only after all checks have passed.
bool FbxCache::ReadPointCacheHeader(const char* pPath, FbxStatus& pStatus) {
    std::FILE* file = FbxOpenFile(pPath, "rb");
    if (!file) {
        pStatus.SetCode(FbxStatus::eFailure, "Cache file \"%s\" cannot be opened", pPath);
        return false;
    }
    // Signature, version, points, start frame, frames between samples,
    // samples; little-endian.
    unsigned char header[32];
    // A short read is only noted here and judged after the file is closed, so that a single fclose
    // serves every outcome.
    const bool whole = std::fread(header, 1, sizeof header, file) == sizeof header;
#ifdef _WIN32
    // 64-bit seek and tell are used because long has 32 bits on Windows and could not hold the
    // size of a file past 2 GB.
    const bool sized = _fseeki64(file, 0, SEEK_END) == 0;
    const long long size = sized ? _ftelli64(file) : -1;
#else
    const bool sized = fseeko(file, 0, SEEK_END) == 0;
    // A failed seek or tell gives -1, which the later size check rejects along with files shorter
    // than the header.
    const long long size = sized ? static_cast<long long>(ftello(file)) : -1;
#endif
    std::fclose(file);
    // The signature is 11 characters and a zero byte. memcmp is used because all 12 bytes count,
    // where a string comparison would stop at the zero.
    if (!whole || std::memcmp(header, "POINTCACHE2\0", 12) != 0) {
        pStatus.SetCode(FbxStatus::eInvalidFile, "Cache file \"%s\" is not a point cache", pPath);
        return false;
    }
    // Builds the number from its highest byte down, so the result does not depend on the machine's
    // byte order. The bytes 10 27 00 00 (hex) give 0x2710, that is 10000. Unsigned arithmetic
    // keeps the shifts defined when the top bit is set.
    auto int32At = [&](int pOffset) {
        uint32_t value = 0;
        for (int i = 3; i >= 0; --i) value = value << 8 | header[pOffset + i];
        return static_cast<int32_t>(value);
    };
    auto floatAt = [&](int pOffset) {
        const int32_t bits = int32At(pOffset);
        float value;
        // Copying the bits is the defined way to view an integer as a float; a pointer cast would
        // break the aliasing rules. The bytes 00 00 80 3F (hex) give 1.0.
        std::memcpy(&value, &bits, sizeof value);
        return value;
    };
    const int32_t version = int32At(12);
    const int32_t points = int32At(16);
    const float startFrame = floatAt(20);
    const float frameStep = floatAt(24);
    const int32_t samples = int32At(28);
    if (version != 1) {
        pStatus.SetCode(FbxStatus::eInvalidFile, "Point cache \"%s\": version %d is not read", pPath, version);
        return false;
    }
    // Zero points or zero samples are accepted as an empty cache. The step must be above zero, so
    // the stop time never falls before the start. The finite checks are needed because a NaN step
    // would pass the "<= 0" test.
    if (points < 0 || samples < 0 || !std::isfinite(startFrame) || !std::isfinite(frameStep) || frameStep <= 0.0f) {
        pStatus.SetCode(FbxStatus::eInvalidFile, "Point cache \"%s\": its header is damaged", pPath);
        return false;
    }
    // Three floats a point and sample; both counts fit 31 bits, so their
    // product fits 64.
    const long long values = static_cast<long long>(points) * samples;
    // Dividing the size avoids overflow, as values times 12 might not fit 64 bits. For 100 points
    // and 10 samples, values is 1000 and the file needs 32 + 12000 bytes; at 12031 bytes the
    // division gives 999 and the file is refused. Extra bytes at the end are allowed.
    if (size < 32 || values > (size - 32) / 12) {
        pStatus.SetCode(FbxStatus::eInvalidFile,
                        "Point cache \"%s\" is truncated: %lld points and samples in %lld bytes", pPath, values,
                        size);
        return false;
    }
    // The header gives no time per frame and no version text, so those keep their cleared values
    // and GetCacheTimePerFrame returns false for this kind.
    ChannelInfo channel;
    // The file holds one channel, named after the file.
    channel.mName = FbxPathUtils::GetFileName(pPath, false);
    channel.mInterpretation = "positions";
    channel.mType = eFloatVectorArray;
    channel.mSampling = eRegular;
    channel.mHasRate = true;
    channel.mRate.SetFramePrecise(frameStep);
    channel.mHasRange = true;
    channel.mStart.SetFramePrecise(startFrame);
    // The last sample lies samples - 1 steps after the start: start 1, step 0.5 and 10 samples
    // give 1 + 0.5 * 9 = 5.5. Without samples the stop equals the start. The sum is made in double
    // because a float loses fractions at high frame numbers.
    channel.mStop.SetFramePrecise(static_cast<double>(startFrame) +
                                  static_cast<double>(frameStep) * (samples > 0 ? samples - 1 : 0));
    channel.mPointCount = points;
    mChannels.push_back(std::move(channel));
    mDistribution = eOneFile;
    mDataFormat = "pc2";
    return true;
}

// The shared gate of the per-channel getters: it checks that a file is open, then the index, and
// sets the status for either failure. The pointer leads into mChannels, so it must not be kept
// across a close or another open.
const FbxCache::ChannelInfo* FbxCache::Channel(int pChannelIndex, FbxStatus* pStatus) const {
    if (!mOpen) {
        if (pStatus) pStatus->SetCode(FbxStatus::eFailure, "The cache file is not open");
        return nullptr;
    }
    if (pChannelIndex < 0 || pChannelIndex >= static_cast<int>(mChannels.size())) {
        if (pStatus) pStatus->SetCode(FbxStatus::eIndexOutOfRange, "No cache channel %d", pChannelIndex);
        return nullptr;
    }
    return &mChannels[static_cast<size_t>(pChannelIndex)];
}

int FbxCache::GetChannelCount() const { return mOpen ? static_cast<int>(mChannels.size()) : 0; }

int FbxCache::GetChannelIndex(const char* pChannelName, FbxStatus* pStatus) const {
    if (!mOpen) {
        if (pStatus) pStatus->SetCode(FbxStatus::eFailure, "The cache file is not open");
        return -1;
    }
    // strcmp must not be given null, so a null name is replaced before the search.
    const char* name = pChannelName ? pChannelName : "";
    // When several channels share a name, the first one is returned; the others can be reached
    // only by index.
    for (size_t i = 0; i < mChannels.size(); ++i)
        if (std::strcmp(mChannels[i].mName.Buffer(), name) == 0) return static_cast<int>(i);
    if (pStatus) pStatus->SetCode(FbxStatus::eInvalidParameter, "No cache channel named \"%s\"", name);
    return -1;
}

// On failure the output keeps its former value, as in the getters below.
bool FbxCache::GetChannelName(int pChannelIndex, FbxString& pChannelName, FbxStatus* pStatus) const {
    const ChannelInfo* channel = Channel(pChannelIndex, pStatus);
    if (channel) pChannelName = channel->mName;
    return channel != nullptr;
}

bool FbxCache::GetChannelInterpretation(int pChannelIndex, FbxString& pInterpretation, FbxStatus* pStatus) const {
    const ChannelInfo* channel = Channel(pChannelIndex, pStatus);
    if (channel) pInterpretation = channel->mInterpretation;
    return channel != nullptr;
}

bool FbxCache::GetChannelDataType(int pChannelIndex, EChannelDataType& pType, FbxStatus* pStatus) const {
    const ChannelInfo* channel = Channel(pChannelIndex, pStatus);
    if (channel) pType = channel->mType;
    return channel != nullptr;
}

bool FbxCache::GetChannelSamplingType(int pChannelIndex, ESamplingType& pType, FbxStatus* pStatus) const {
    const ChannelInfo* channel = Channel(pChannelIndex, pStatus);
    if (channel) pType = channel->mSampling;
    return channel != nullptr;
}

// False has two causes. For a closed file or a bad index, Channel sets pStatus; when the channel
// merely has no rate, pStatus is left as it was.
bool FbxCache::GetChannelSamplingRate(int pChannelIndex, FbxTime& pRate, FbxStatus* pStatus) const {
    const ChannelInfo* channel = Channel(pChannelIndex, pStatus);
    if (!channel || !channel->mHasRate) return false;
    pRate = channel->mRate;
    return true;
}

bool FbxCache::GetAnimationRange(int pChannelIndex, FbxTime& pStart, FbxTime& pStop, FbxStatus* pStatus) const {
    const ChannelInfo* channel = Channel(pChannelIndex, pStatus);
    if (!channel || !channel->mHasRange) return false;
    // Both ends are written together or not at all, so a caller never gets half a range.
    pStart = channel->mStart;
    pStop = channel->mStop;
    return true;
}

// A result of -1 is ambiguous: it means a failed lookup or a channel from a description, which
// gives no point count. Only pStatus tells them apart.
int FbxCache::GetChannelPointCount(int pChannelIndex, FbxStatus* pStatus) const {
    const ChannelInfo* channel = Channel(pChannelIndex, pStatus);
    return channel ? channel->mPointCount : -1;
}

// The time belongs to the file as a whole, so no channel index is checked. pTime is untouched on
// false.
bool FbxCache::GetCacheTimePerFrame(FbxTime& pTime) const {
    if (!mOpen || !mHasTimePerFrame) return false;
    pTime = mTimePerFrame;
    return true;
}
