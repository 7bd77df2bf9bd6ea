// Feeds arbitrary bytes to the FBX 7 reader as an import does: open (with
// the early reads of global settings and statistics), the summary, then the
// read of a scene, through a user stream over the bytes.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "FuzzBytesStream.h"
#include "fbxformat/entries/FbxPluginEntries.h"
#include "fbxformat/fbx7/reader/FbxReaderV7.h"
#include "kit/core/FbxManager.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/io/FbxImporter.h"
#include "kit/scene/FbxScene.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t pSize) {
    static const bool installed = (InstallFbxPluginEntries(), true);
    (void)installed;
    FbxManager* manager = FbxManager::Create();
    FbxIOSettings* settings = FbxIOSettings::Create(manager, "IOSRoot");
    manager->SetIOSettings(settings);
    FbxImporter* importer = FbxImporter::Create(manager, "");
    importer->SetIOSettings(settings);
    // Media the input embeds are extracted into a folder of the fuzzer's
    // own, emptied after each input: the one FUZZ_MEDIA_FOLDER names (a
    // fixed-seed run gives one path every run, so that the same input reads
    // the same path), else one named after the process.
    static const std::filesystem::path media = fuzzing::MediaFolder("fbx7_reader_fuzz");
    settings->SetStringProp("Import|IncludeGrp|EmbedTexture|ExtractFolder", media.string().c_str());
    {
        FbxStatus status;
        FbxReaderV7 reader(*manager, *importer, 0, status);
        fuzzing::BytesStream stream(pData, pSize);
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
