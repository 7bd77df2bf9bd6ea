// Writing documents through our FBX 6 writer, for a target and a file
// form, and reading them back through the importer.
#pragma once

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#endif

#include "ReaderTestSupport.h"
#include "WrittenRecords.h"
#include "fbxformat/fbx6/writer/FbxWriterV6.h"
#include "kit/io/FbxExporter.h"

namespace written6 {

struct Form {
    const char* mName;
    int mMode;  // FbxWriterV6::EFileMode
    const char* mTarget;
};

// Every file form for both targets.
inline const Form kForms[] = {
    {"binary", FbxWriterV6::eBinary, "FBX201000"},      {"ascii", FbxWriterV6::eASCII, "FBX201000"},
    {"enciphered", FbxWriterV6::eEncrypted, "FBX201000"}, {"binary_v7", FbxWriterV6::eBinary, "FBX200900v7"},
    {"ascii_v7", FbxWriterV6::eASCII, "FBX200900v7"},   {"enciphered_v7", FbxWriterV6::eEncrypted, "FBX200900v7"},
};

struct Result {
    bool mOk = false;
    FbxStatus mStatus;
};

// The document written by an FBX 6 writer of its own, in the form and for
// the target given (an empty target leaves the writer's default).
inline Result Write(readertest::KitSession& pSession, FbxDocument* pDocument, const std::filesystem::path& pPath,
                    int pMode, const char* pTarget) {
    Result result;
    FbxExporter* exporter = FbxExporter::Create(pSession.Manager(), "");
    {
        FbxWriterV6 writer(*pSession.Manager(), *exporter, 3 + pMode, result.mStatus);
        writer.SetOptionSettings(pSession.Settings());
        writer.SetFileMode(pMode);
        if (pTarget && *pTarget) writer.SetTargetVersion(pTarget);
        result.mOk = writer.CreateByName(pPath.string().c_str()) && writer.WriteDocument(pDocument);
        writer.CloseFile();
    }
    exporter->Destroy();
    return result;
}

inline Result Write(readertest::KitSession& pSession, FbxDocument* pDocument, const std::filesystem::path& pPath,
                    const Form& pForm) {
    return Write(pSession, pDocument, pPath, pForm.mMode, pForm.mTarget);
}

// The main section's records, read through the field container alone.
inline written::Record ReadFile(const std::filesystem::path& pPath) {
    written::Record top;
    FbxStatus status;
    FbxFieldContainer c(&status, false);
    if (!c.OpenFile(pPath.string().c_str())) return top;
    written::ReadFields(c, top, 0,
                        {"FBXHeaderExtension", "Document", "References", "Definitions", "Objects", "Connections",
                         "Takes", "Version5"});
    c.CloseFile();
    return top;
}

// The object of that type word whose full name is pName.
inline const written::Record* Object(const written::Record& pFile, const std::string& pType,
                                     const std::string& pName) {
    const written::Record* objects = pFile.Child("Objects");
    if (!objects) return nullptr;
    for (const written::Record* record : objects->Children(pType))
        if (record->Value(0) == pName) return record;
    return nullptr;
}

// The names of the entries of an object's property block.
inline std::vector<std::string> PropertyNames(const written::Record& pObject) {
    std::vector<std::string> names;
    for (const char* block : {"Properties60", "Properties70"})
        if (const written::Record* properties = pObject.Child(block))
            for (const written::Record* entry : properties->Children("Property")) names.push_back(entry->Value(0));
    return names;
}

// Curves sampled before a write and after reading the file back: the same
// curves, each with the same values (to a small relative tolerance).
inline void ExpectSameSamples(const std::map<std::string, std::vector<float>>& pBefore,
                              const std::map<std::string, std::vector<float>>& pAfter) {
    EXPECT_EQ(pAfter.size(), pBefore.size()) << "curves";
    for (const auto& [curve, values] : pBefore) {
        const auto found = pAfter.find(curve);
        if (found == pAfter.end()) {
            ADD_FAILURE() << curve << " is not read back";
            continue;
        }
        for (size_t i = 0; i < values.size() && i < found->second.size(); ++i)
            EXPECT_NEAR(found->second[i], values[i], 1e-4 * std::max(1.0f, std::fabs(values[i])))
                << curve << " sample " << i;
    }
}

#ifndef _WIN32
// Files may grow only so far while the limit holds; writes beyond it fail
// as a full disk's would.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t pBytes) {
        mHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &mSaved);
        rlimit limit = mSaved;
        limit.rlim_cur = pBytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &mSaved);
        std::signal(SIGXFSZ, mHandler);
    }

private:
    rlimit mSaved{};
    void (*mHandler)(int) = nullptr;
};
#endif

}  // namespace written6
