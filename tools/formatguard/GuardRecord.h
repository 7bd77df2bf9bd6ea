// The record of one file: what its import says and holds, and for each
// export target the bytes written and what reading them back holds.
//
// A record is a text of rows "<label>\t<what>\t<value>" (label "import" or
// a target's label, what "status", "dump", "write", "bytes" or "reread") in
// <prefix>.txt, and the dumps its rows name by hash in <prefix>.dumps/.
#pragma once

#include <string>
#include <vector>

class FbxManager;

namespace formatguard {

// One version of one writer entry; the label names it in records
// ("FBX binary FBX202000").
struct Target {
    int mWriter = -1;
    std::string mVersion;
    std::string mLabel;
};

// Every version of every FBX writer entry the registry offers, in the
// registry's order.
std::vector<Target> ExportTargets(FbxManager& pManager);

// Imports pFile and records it under pPrefix, writing exports into
// pExportFolder; pMask is the working folder, named "<work>" in the
// record. Each export runs in a process of its own forked from the one
// that imported, so that no export sees what another left behind; up to
// pChildren of them run at once. Answers 0 unless the record could not be
// saved.
int RecordFile(const std::string& pFile, const std::string& pPrefix, const std::string& pExportFolder,
               const std::string& pMask, int pChildren);

// Prints what the import of pFile says and its dump with every property
// listed; exit code 0 when the import succeeded.
int DumpFile(const std::string& pFile, const std::string& pMask);

// Compares every record under pBefore with the one of the same name under
// pAfter and prints what differs; 0 when all are the same.
int CompareRecords(const std::string& pBefore, const std::string& pAfter);

}  // namespace formatguard
