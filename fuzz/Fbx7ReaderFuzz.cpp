// Feeds arbitrary bytes to the FBX 7 reader as an import does: open (with
// the early reads of global settings and statistics), the summary, then the
// read of a scene, through a user stream over the bytes.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

#include "fbxformat/container/FbxPluginEntries.h"
#include "fbxformat/fbx7/reader/FbxReaderV7.h"
#include "kit/core/FbxManager.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/io/FbxImporter.h"
#include "kit/io/FbxStream.h"
#include "kit/scene/FbxScene.h"

namespace {

class BytesStream : public FbxStream {
public:
    BytesStream(const uint8_t* pData, size_t pSize) : mBytes(reinterpret_cast<const char*>(pData), pSize) {}
    EState GetState() override { return mOpen ? eOpen : eClosed; }
    bool Open(void*) override {
        mPosition = 0;
        return mOpen = true;
    }
    bool Close() override {
        mOpen = false;
        return true;
    }
    bool Flush() override { return true; }
    size_t Write(const void*, size_t) override { return 0; }
    size_t Read(void* pData, size_t pSize) const override {
        const size_t count = mPosition < mBytes.size() ? std::min(pSize, mBytes.size() - mPosition) : 0;
        std::memcpy(pData, mBytes.data() + mPosition, count);
        mPosition += count;
        return count;
    }
    void Seek(const int64_t& pOffset, const FbxFile::ESeekPos& pSeekPos) override {
        const int64_t base = pSeekPos == FbxFile::eBegin     ? 0
                             : pSeekPos == FbxFile::eCurrent ? static_cast<int64_t>(mPosition)
                                                             : static_cast<int64_t>(mBytes.size());
        mPosition = static_cast<size_t>(std::max<int64_t>(base + pOffset, 0));
    }
    int64_t GetPosition() const override { return static_cast<int64_t>(mPosition); }
    void SetPosition(int64_t pPosition) override { Seek(pPosition, FbxFile::eBegin); }
    int GetError() const override { return 0; }
    void ClearError() override {}

private:
    std::string mBytes;
    mutable size_t mPosition = 0;
    bool mOpen = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t pSize) {
    static const bool installed = (InstallFbxPluginEntries(), true);
    (void)installed;
    FbxManager* manager = FbxManager::Create();
    FbxIOSettings* settings = FbxIOSettings::Create(manager, "IOSRoot");
    manager->SetIOSettings(settings);
    FbxImporter* importer = FbxImporter::Create(manager, "");
    importer->SetIOSettings(settings);
    // Media the input embeds are extracted into a folder of the fuzzer's
    // own, emptied after each input.
    static const std::filesystem::path media =
        std::filesystem::temp_directory_path() / ("fbx7_reader_fuzz_media_" + std::to_string(getpid()));
    settings->SetStringProp("Import|IncludeGrp|EmbedTexture|ExtractFolder", media.string().c_str());
    {
        FbxStatus status;
        FbxReaderV7 reader(*manager, *importer, 0, status);
        BytesStream stream(pData, pSize);
        stream.Open(nullptr);
        reader.GetEngine().SetOpenFlags(true, true);
        if (reader.OpenUserStream(&stream, nullptr)) {
            reader.LoadReadSettings(true);
            FbxScene* scene = FbxScene::Create(manager, "");
            reader.ReadDocument(scene);
            reader.CloseFile();
        }
    }
    manager->Destroy();
    std::error_code error;
    std::filesystem::remove_all(media, error);
    return 0;
}
