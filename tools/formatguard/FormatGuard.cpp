// The format guard's worker, driven by scripts/format-guard:
//   formatguard record FILE PREFIX EXPORT_FOLDER WORK_FOLDER [CHILDREN]
//       imports FILE and records it as PREFIX.txt and PREFIX.dumps/, with up
//       to CHILDREN exports at once (default 1)
//   formatguard compare BEFORE AFTER
//       compares two folders of records; exit code 0 when all are the same
//   formatguard dump FILE [WORK_FOLDER]
//       prints the import's status and its dump with every property listed
//   formatguard targets
//       lists the export targets, one label a line
#include <cstdio>
#include <cstdlib>
#include <string>

#include "GuardRecord.h"
#include "fbxformat/entries/FbxPluginEntries.h"
#include "kit/core/FbxManager.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: formatguard record FILE PREFIX EXPORT_FOLDER WORK_FOLDER [CHILDREN]\n"
                 "       formatguard compare BEFORE AFTER\n"
                 "       formatguard dump FILE [WORK_FOLDER]\n"
                 "       formatguard targets\n");
    return 2;
}

int ListTargets() {
    InstallFbxPluginEntries();
    FbxManager* manager = FbxManager::Create();
    for (const formatguard::Target& target : formatguard::ExportTargets(*manager))
        std::printf("%s\n", target.mLabel.c_str());
    manager->Destroy();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string verb = argc > 1 ? argv[1] : "";
    if (verb == "record" && (argc == 6 || argc == 7))
        return formatguard::RecordFile(argv[2], argv[3], argv[4], argv[5], argc == 7 ? std::atoi(argv[6]) : 1);
    if (verb == "compare" && argc == 4) return formatguard::CompareRecords(argv[2], argv[3]);
    if (verb == "dump" && (argc == 3 || argc == 4)) return formatguard::DumpFile(argv[2], argc == 4 ? argv[3] : "");
    if (verb == "targets" && argc == 2) return ListTargets();
    return Usage();
}
