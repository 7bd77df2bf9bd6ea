// Feeds arbitrary bytes to the FBX 6 reader as an import does: open (with
// the early reads of global settings and statistics), the summary, then the
// read of a scene, through a user stream over the bytes.
#include <cstdint>

#include "FuzzBytesStream.h"
#include "fbxformat/container/FbxPluginEntries.h"
#include "fbxformat/fbx6/FbxReaderV6.h"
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
    {
        FbxStatus status;
        FbxReaderV6 reader(*manager, *importer, 0, status);
        fuzzing::BytesStream stream(pData, pSize);
        stream.Open(nullptr);
        if (reader.OpenUserStream(&stream, nullptr)) {
            reader.LoadReadSettings(true);
            FbxScene* scene = FbxScene::Create(manager, "");
            reader.ReadDocument(scene);
            reader.CloseFile();
        }
    }
    manager->Destroy();
    return 0;
}
