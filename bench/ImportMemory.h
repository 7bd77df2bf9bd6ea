// The memory an import takes: the file is imported in a fresh child
// process, so that nothing the caller holds weighs on the figures.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "ProcessUsage.h"
#include "kit/core/FbxManager.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/io/FbxImporter.h"
#include "kit/scene/FbxScene.h"

namespace benchmemory {

struct ImportMemory {
    long peak = -1;   // the child's peak resident memory, KiB
    long grown = -1;  // how far the peak is above where the child started, KiB
    // What the imported scene holds: the resident memory once the import is
    // done and its file closed, above where the child started, KiB.
    long scene = -1;
    bool imported = false;
};

// Imports the file in a child process (the FBX entries installed by the caller).
inline ImportMemory ImportMemoryOf(const std::string& pPath) {
    int channel[2];
    if (pipe(channel) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        ImportMemory result;
        const long start = benchusage::CurrentKilobytes();
        FbxManager* manager = FbxManager::Create();
        FbxIOSettings* settings = FbxIOSettings::Create(manager, "IOSRoot");
        manager->SetIOSettings(settings);
        FbxScene* scene = FbxScene::Create(manager, "");
        FbxImporter* importer = FbxImporter::Create(manager, "");
        result.imported = importer->Initialize(pPath.c_str(), -1, settings) && importer->Import(scene);
        importer->Destroy();
        result.scene = benchusage::CurrentKilobytes() - start;
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        result.peak = usage.ru_maxrss;
        result.grown = usage.ru_maxrss - start;
        if (write(channel[1], &result, sizeof result) != sizeof result) _exit(1);
        _exit(0);
    }
    close(channel[1]);
    ImportMemory result;
    if (read(channel[0], &result, sizeof result) != sizeof result) result = {};
    close(channel[0]);
    waitpid(child, nullptr, 0);
    return result;
}

}  // namespace benchmemory
