// Feeds arbitrary bytes to a reader of files before 7.0 as an import does:
// open, the summary, then the read of a scene, through a user stream over
// the bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "FuzzBytesStream.h"
#include "fbxformat/entries/FbxPluginEntries.h"
#include "kit/core/FbxManager.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/io/FbxImporter.h"
#include "kit/scene/FbxScene.h"

namespace fuzzing {

template <class Reader>
int ReadAsImport(const uint8_t* pData, size_t pSize) {
    static const bool installed = (InstallFbxPluginEntries(), true);
    (void)installed;
    FbxManager* manager = FbxManager::Create();
    FbxIOSettings* settings = FbxIOSettings::Create(manager, "IOSRoot");
    manager->SetIOSettings(settings);
    FbxImporter* importer = FbxImporter::Create(manager, "");
    importer->SetIOSettings(settings);
    {
        FbxStatus status;
        Reader reader(*manager, *importer, 0, status);
        BytesStream stream(pData, pSize);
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

}  // namespace fuzzing
