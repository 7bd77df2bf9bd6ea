// What the tests expect of the shared corpus: how many files of each form it
// holds, and what becomes of each of its deliberately broken files (the ones
// whose scene name holds "fail") at each stage of reading. A stage that starts
// refusing or reading one of them changes its row here, and a new stage adds
// its column.
#pragma once

#include <filesystem>
#include <string>
#include <utility>

namespace corpusfiles {

// Counted by hand from the corpus listing; names end in _<version>_binary...
// or _<version>_ascii....fbx.
constexpr int kBinaryFiles = 126;
constexpr int kAsciiFiles = 144;
constexpr int kFbx7Files = 187;  // versions 7000 to 7999
constexpr int kFbx6Files = 78;   // versions 6000 to 6999

// How a stage ends for a file: read (code 0), or refused with a status code
// and a message; the message goes on with the file's full path or its name
// where the stage reports one, then with what it says of the fault.
struct Outcome {
    enum Tail { eNone, eFullPath, eFileName };
    int code = 0;
    const char* message = "";
    Tail tail = eNone;
    const char* reason = "";

    bool Read() const { return code == 0; }
    std::string Message(const std::filesystem::path& pFile) const {
        if (tail == eFullPath) return message + pFile.string() + reason;
        if (tail == eFileName) return message + pFile.filename().string() + reason;
        return message + std::string(reason);
    }
};

// A message with every backslash made a slash: a full path in a message
// joins the folder and the file name with a slash, on Windows too.
inline std::string Slashed(std::string pText) {
    for (char& c : pText)
        if (c == '\\') c = '/';
    return pText;
}

constexpr Outcome kRead{};
constexpr Outcome kCorruptAtOpen{7, "File is corrupted ", Outcome::eFullPath};
constexpr Outcome kCorruptInABlock{7, "File is corrupted ", Outcome::eFileName};
constexpr Outcome kNestedTooDeepInABlock{7, "File is corrupted ", Outcome::eFileName,
                                         ": blocks nested deeper than 200 levels"};
constexpr Outcome kNoReader{1, "Unexpected file type"};

struct FailFile {
    const char* name;
    // The field container: open with either record width in FBX 7 mode, then
    // walk every field, value and nested block.
    Outcome container;
    // The importer's Initialize with the FBX entries registered.
    Outcome initialize;
    // A whole import of an FBX 7 file: Initialize, then Import into a scene.
    Outcome import;
};

inline constexpr FailFile kFailFiles[] = {
    // Infinities and NaNs in the wrong places: well-formed fields.
    {"s_bad_inf_nan_fail_7500_ascii.fbx", kRead, kRead, kRead},
    {"s_bad_inf_nan_fail_7700_ascii.fbx", kRead, kRead, kRead},
    // A geometry cache whose file is absent: well-formed fields.
    {"s_missing_cache_fail_7500_ascii.fbx", kRead, kRead, kRead},
    // More nested records than the record table holds: a damaged file, not
    // one of another kind.
    {"s_node_depth_fail_7400_binary.fbx", kCorruptAtOpen, kCorruptAtOpen, kCorruptAtOpen},
    // Blocks nested deeper than the walk of every block goes: refused with
    // a word on why; an import does not go that deep.
    {"s_node_depth_fail_7500_ascii.fbx", kNestedTooDeepInABlock, kRead, kRead},
    // Cut short in a quoted text: its blocks never close.
    {"s_truncated_quot_fail_7500_ascii.fbx", kCorruptAtOpen, kRead, kCorruptInABlock},
};

// Files that import whole but leave a warning in the status: what they state
// disagrees with itself in a way the reader can read past.
struct WarnedFile {
    const char* name;
    int code;
    const char* message;
};

inline constexpr WarnedFile kWarnedFiles[] = {
    // Four "NormalsW" values for eight normals.
    {"s_vertex_gaps_7700_ascii.fbx", 3, "Data array size mismatch (NormalsW)"},
    // "D" linked under "C", then under "A" too.
    {"s_node_dag_7700_ascii.fbx", 3, "1 second parent link dropped (the first for node \"D\"): a node keeps its first parent"},
};

// The status code an import of a readable file ends with (0 but for a
// warned file) and its message.
inline std::pair<int, std::string> ImportWarning(const std::string& pName) {
    for (const WarnedFile& file : kWarnedFiles)
        if (pName == file.name) return {file.code, file.message};
    return {0, ""};
}

inline bool IsFailFile(const std::string& pName) { return pName.find("fail") != std::string::npos; }

inline const FailFile* FindFailFile(const std::string& pName) {
    for (const FailFile& file : kFailFiles)
        if (pName == file.name) return &file;
    return nullptr;
}

}  // namespace corpusfiles
