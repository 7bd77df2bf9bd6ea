/*
 * Turns one scene file into a record: tab-separated rows of label, kind and value, with the larger
 * dumps kept beside them. The file is imported once in the parent; then each export target runs in
 * a forked child, which inherits the loaded scene, writes it, reads the result back and sends its
 * rows through a pipe. A crash or hang in a writer thus costs one target's rows and not the whole
 * record. The parent collects the children in the order of the targets, so records do not depend
 * on which child ends first.
 */
#include "GuardRecord.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "GuardFiles.h"
#include "GuardHash.h"
#include "SceneDump.h"
#include "fbxformat/entries/FbxPluginEntries.h"
#include "kit/core/FbxManager.h"
#include "kit/io/FbxExporter.h"
#include "kit/io/FbxIOPluginRegistry.h"
#include "kit/io/FbxIOSettings.h"
#include "kit/io/FbxImporter.h"
#include "kit/scene/FbxScene.h"

namespace formatguard {

namespace fs = std::filesystem;

namespace {

// Writers stamp each file with the time it was written (the header's
// creation stamp, the "CreationTime" text and the file id and footer codes
// made from it); with SOURCE_DATE_EPOCH set they take that moment instead.
constexpr const char* kFixedWriteTime = "1000000000";
// A child that takes longer than this is taken for hung.
constexpr unsigned kChildSeconds = 600;

// The working folder's path is masked in the error text, so records made in different folders can
// still be equal.
std::string StatusText(bool pDone, const FbxStatus& pStatus, const std::string& pMask) {
    return std::string(pDone ? "ok" : "failed") + " code " + std::to_string(int(pStatus.GetCode())) + " " +
           Replaced(pStatus.GetErrorString(), pMask, "<work>");
}

// Owns the manager through which the scenes, importers and exporters are created. It cannot be
// copied, because two copies would destroy the same manager twice.
class KitSession {
public:
    KitSession() {
        InstallFbxPluginEntries();
        mManager = FbxManager::Create();
        mSettings = FbxIOSettings::Create(mManager, "IOSRoot");
        mManager->SetIOSettings(mSettings);
    }
    ~KitSession() { mManager->Destroy(); }
    KitSession(const KitSession&) = delete;
    KitSession& operator=(const KitSession&) = delete;

    FbxManager& Manager() const { return *mManager; }

    // mDone needs both opening and importing to succeed. mDump stays empty when the file could not
    // be opened, while mScene is set in either case, so callers must look at mDone before they
    // trust the scene to be whole.
    struct Read {
        bool mDone = false;
        std::string mStatus;
        std::string mDump;
        FbxScene* mScene = nullptr;
    };
    // The file read into a new scene; the dump holds what the importer and
    // the scene hold even when the import stops part way.
    Read Import(const std::string& pFile, const std::string& pMask, bool pFull = false) {
        Read read;
        FbxScene* scene = FbxScene::Create(mManager, "");
        FbxImporter* importer = FbxImporter::Create(mManager, "");
        const bool opened = importer->Initialize(pFile.c_str(), -1, mSettings);
        read.mDone = opened && importer->Import(scene);
        // The status belongs to the importer and has to be turned into text before the importer is
        // destroyed. The scene is not destroyed here; it goes to the caller.
        read.mStatus = StatusText(read.mDone, importer->GetStatus(), pMask);
        if (opened) read.mDump = DumpImporter(*importer) + DumpScene(*scene, pMask, pFull);
        importer->Destroy();
        read.mScene = scene;
        return read;
    }

    // The steps run in this order and stop at the first that fails: a writer must be chosen before
    // its version can be set, and the version must stand before the export. The status then tells
    // of the step that failed.
    std::string Export(FbxScene* pScene, const Target& pTarget, const std::string& pFile, const std::string& pMask) {
        FbxExporter* exporter = FbxExporter::Create(mManager, "");
        const bool done = exporter->Initialize(pFile.c_str(), pTarget.mWriter, mSettings) &&
                          exporter->SetFileExportVersion(pTarget.mVersion.c_str()) && exporter->Export(pScene);
        std::string status = StatusText(done, exporter->GetStatus(), pMask);
        exporter->Destroy();
        return status;
    }

private:
    FbxManager* mManager = nullptr;
    FbxIOSettings* mSettings = nullptr;
};

struct Row {
    std::string mLabel, mWhat, mValue;
};

// Rows gather in memory and reach the disk in Save, while dumps are written at once. A child works
// on its own copy of the memory, so rows added there would be lost to the parent; its dump files
// are not.
class Record {
public:
    explicit Record(const std::string& pPrefix) : mPrefix(pPrefix) { fs::create_directories(mPrefix + ".dumps"); }

    void Add(const std::string& pLabel, const std::string& pWhat, const std::string& pValue) {
        mText += pLabel + "\t" + pWhat + "\t" + pValue + "\n";
    }
    void Add(const std::string& pRows) { mText += pRows; }

    // Saves the dump beside the record, named by its hash; answers the name.
    std::string Dump(const std::string& pDump) const {
        // The name is the first 16 hex digits of the hash, so equal dumps share one file and an
        // existing file need not be written again. The name also serves as the row's value, which
        // lets records be compared without opening the dumps.
        const std::string name = Sha256Hex(pDump).substr(0, 16);
        const std::string path = mPrefix + ".dumps/" + name + ".txt.gz";
        if (!fs::exists(path)) WriteCompressed(path, pDump);
        return name;
    }

    bool Save() const {
        std::ofstream out(mPrefix + ".txt", std::ios::binary);
        out << mText;
        return bool(out);
    }

private:
    std::string mPrefix;
    std::string mText;
};

// Work done in a child process, whose rows come back through a pipe.
class Child {
public:
    Child(const std::string& pLabel, const std::function<std::string()>& pWork) : mLabel(pLabel) {
        int channel[2];
        // Leaves mPid and mChannel at -1, which Finish reports as "not started".
        if (pipe(channel) != 0) return;
        mPid = fork();
        if (mPid == 0) {
            close(channel[0]);
            // Nothing here handles the alarm signal, so its default action ends a hung child and
            // Finish reports the signal.
            alarm(kChildSeconds);
            // Send does not return. Otherwise the child would carry on with the parent's loop and
            // start children of its own.
            Send(channel[1], pWork());
        }
        // The parent must drop its writing end, or Finish would wait for an end of file that does
        // not come. Doing so before the next fork also keeps later children from inheriting it.
        close(channel[1]);
        mChannel = channel[0];
    }

    // The child's rows; a child that died or hung gives one row that says so.
    std::string Finish() {
        // The pipe is emptied before waitpid: a child with more rows than the pipe holds blocks in
        // write until someone reads, and waiting for it first would lock both.
        std::string rows;
        char buffer[4096];
        for (ssize_t n; mChannel >= 0 && (n = read(mChannel, buffer, sizeof buffer)) != 0;) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            rows.append(buffer, size_t(n));
        }
        if (mChannel >= 0) close(mChannel);
        int status = 0;
        if (mPid <= 0 || waitpid(mPid, &status, 0) != mPid) return mLabel + "\tchild\tnot started\n";
        // Whatever rows arrived before the child died are dropped, so a target has either all its
        // rows or this single one.
        if (WIFSIGNALED(status)) return mLabel + "\tchild\tkilled by signal " + std::to_string(WTERMSIG(status)) + "\n";
        if (WEXITSTATUS(status) != 0) return mLabel + "\tchild\texit " + std::to_string(WEXITSTATUS(status)) + "\n";
        return rows;
    }

private:
    // A single write may take just part of the rows, so the loop goes on from what was sent.
    // Leaving by _exit skips the destructors and the flushing of buffers copied from the parent.
    // Code 3 marks a failed write and appears in the record as "exit 3".
    [[noreturn]] static void Send(int pChannel, const std::string& pRows) {
        for (size_t sent = 0; sent < pRows.size();) {
            const ssize_t n = write(pChannel, pRows.data() + sent, pRows.size() - sent);
            if (n <= 0) _exit(3);
            sent += size_t(n);
        }
        _exit(0);
    }

    std::string mLabel;
    pid_t mPid = -1;
    int mChannel = -1;
};

// A writer that left no file gives "none", which differs from an empty file's "0 sha256 ..."
// value.
std::string FileBytesRow(const std::string& pFile) {
    std::ifstream in(pFile, std::ios::binary);
    if (!in) return "none";
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string data = bytes.str();
    return std::to_string(data.size()) + " sha256 " + Sha256Hex(data);
}

// Writes the imported scene for one target and reads the file back.
std::string ExportAndReread(KitSession& pSession, FbxScene* pScene, const Target& pTarget, const std::string& pFile,
                            const std::string& pMask, const Record& pRecord) {
    // The reading back is tried even when the export failed, so a target whose child ends normally
    // always has the same four rows and failures can be compared too.
    std::string rows = pTarget.mLabel + "\twrite\t" + pSession.Export(pScene, pTarget, pFile, pMask) + "\n";
    rows += pTarget.mLabel + "\tbytes\t" + FileBytesRow(pFile) + "\n";
    const KitSession::Read read = pSession.Import(pFile, pMask);
    rows += pTarget.mLabel + "\treread\t" + read.mStatus + "\n";
    rows += pTarget.mLabel + "\tdump\t" + pRecord.Dump(read.mDump) + "\n";
    fs::remove(pFile);
    return rows;
}

// "FBX binary (*.fbx)" -> "FBX binary".
std::string FormName(const char* pDescription) {
    std::string name = pDescription ? pDescription : "";
    if (const size_t open = name.find(" ("); open != std::string::npos) name.erase(open);
    return name;
}

}  // namespace

std::vector<Target> ExportTargets(FbxManager& pManager) {
    std::vector<Target> targets;
    const FbxIOPluginRegistry& registry = *pManager.GetIOPluginRegistry();
    // The loop index is the writer's id, which Export later hands to the exporter. Writers of
    // other formats get no version list and add no target; a version list ends with a null
    // pointer. The label joins the form and the version, and becomes the first part of the row's
    // key.
    for (int id = 0; id < registry.GetWriterFormatCount(); ++id) {
        const char* const* versions = registry.WriterEntryIsFbx(id) ? registry.GetWritableVersions(id) : nullptr;
        for (; versions && *versions; ++versions)
            targets.push_back({id, *versions, FormName(registry.GetWriterFormatDescription(id)) + " " + *versions});
    }
    return targets;
}

int RecordFile(const std::string& pFile, const std::string& pPrefix, const std::string& pExportFolder,
               const std::string& pMask, int pChildren) {
    // Set before the first fork, so that the children inherit it; the 1 replaces a value already
    // in the environment.
    setenv("SOURCE_DATE_EPOCH", kFixedWriteTime, 1);
    KitSession session;
    Record record(pPrefix);
    const KitSession::Read read = session.Import(pFile, pMask);
    record.Add("import", "status", read.mStatus);
    record.Add("import", "dump", record.Dump(read.mDump));
    // A file that fails to import still gets a record with its status and dump, but no exports.
    // The exit code reports whether the record was saved, not whether the import succeeded.
    if (read.mDone) {
        fs::create_directories(pExportFolder);
        // Up to pChildren at once; the rows go into the record in the targets' order.
        const std::vector<Target> targets = ExportTargets(session.Manager());
        std::deque<Child> running;
        for (size_t i = 0; i < targets.size(); ++i) {
            // A count of 0 or less is taken as 1. With two allowed, target 2 waits for target 0
            // even if target 1 ended earlier, which keeps the rows in order.
            if (running.size() >= size_t(std::max(pChildren, 1))) {
                record.Add(running.front().Finish());
                running.pop_front();
            }
            // The index in the name keeps children that run at once from writing to the same file.
            const std::string file = (fs::path(pExportFolder) / (std::to_string(i) + ".fbx")).string();
            // Capturing by reference is enough, because the work runs inside the constructor, in
            // the child's copy of memory, while file and i still hold this round's values.
            running.emplace_back(targets[i].mLabel, [&] {
                return ExportAndReread(session, read.mScene, targets[i], file, pMask, record);
            });
        }
        for (Child& child : running) record.Add(child.Finish());
    }
    return record.Save() ? 0 : 1;
}

// Runs the same import as a record does, but with the full listing and no exports. Here the exit
// code does follow the import: 1 when it failed, after printing whatever was read.
int DumpFile(const std::string& pFile, const std::string& pMask) {
    KitSession session;
    const KitSession::Read read = session.Import(pFile, pMask, true);
    std::printf("%s\n%s", read.mStatus.c_str(), read.mDump.c_str());
    return read.mDone ? 0 : 1;
}

}  // namespace formatguard
