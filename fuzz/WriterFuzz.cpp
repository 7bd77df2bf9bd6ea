// Imports arbitrary bytes as an import from a user stream does and, when
// they import, writes the scene as binary FBX 7.4, ASCII FBX 7.5 and binary
// FBX 6, each into memory, and imports each of those again: the writers
// meet every scene the readers can make, and the readers every file the
// writers make of it.
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "FuzzBytesStream.h"
#include "fbxformat/entries/FbxPluginEntries.h"
#include "kit/core/FbxManager.h"
#include "kit/io/FbxExporter.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/io/FbxImporter.h"
#include "kit/scene/FbxScene.h"

namespace {

struct Output {
    int mWriter;  // the writer's index in the registry
    const char* mVersion;
};
// Binary 7.4, ASCII 7.5, binary 6.1.
const Output kOutputs[] = {{0, "FBX201400"}, {1, "FBX201600"}, {3, nullptr}};

bool Import(FbxManager* pManager, FbxIOSettings* pSettings, FbxStream& pStream, FbxScene* pScene) {
    FbxImporter* importer = FbxImporter::Create(pManager, "");
    const bool imported = importer->Initialize(&pStream, nullptr, -1, pSettings) && importer->Import(pScene);
    importer->Destroy();
    return imported;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t pSize) {
    static const bool installed = (InstallFbxPluginEntries(), true);
    (void)installed;
    FbxManager* manager = FbxManager::Create();
    FbxIOSettings* settings = FbxIOSettings::Create(manager, "IOSRoot");
    manager->SetIOSettings(settings);
    // Media the input embeds are extracted into a folder of the fuzzer's
    // own, emptied after each input: the one FUZZ_MEDIA_FOLDER names (a
    // fixed-seed run gives one path every run, so that the same input reads
    // the same path), else one named after the process.
    static const std::filesystem::path media = fuzzing::MediaFolder("writer_fuzz");
    settings->SetStringProp("Import|IncludeGrp|EmbedTexture|ExtractFolder", media.string().c_str());
    FbxScene* scene = FbxScene::Create(manager, "");
    fuzzing::BytesStream input(pData, pSize);
    if (Import(manager, settings, input, scene)) {
        for (const Output& output : kOutputs) {
            fuzzing::BytesStream written;
            FbxExporter* exporter = FbxExporter::Create(manager, "");
            bool exported = exporter->Initialize(&written, nullptr, output.mWriter, settings);
            if (exported && output.mVersion) exported = exporter->SetFileExportVersion(output.mVersion);
            exported = exported && exporter->Export(scene);
            exporter->Destroy();
            if (!exported) continue;
            FbxScene* again = FbxScene::Create(manager, "");
            Import(manager, settings, written, again);
            again->Destroy();
        }
    }
    manager->Destroy();
    std::error_code error;
    std::filesystem::remove_all(media, error);
    return 0;
}
