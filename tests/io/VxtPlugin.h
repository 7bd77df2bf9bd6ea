// A small text format that exists only for tests: it drives the kit's import
// and export flows the way the FBX readers and writers do.
//
//   VXT 2100            file version
//   Creator: <text>
//   Object: <name>      one line per object
//
// The reader creates one FbxObject per "Object:" line (with one progress step
// each) unless "Import|AdvOptGrp|FileFormat|Vxt|Objects" is off; the writer
// writes every plain FbxObject of the manager unless
// "Export|AdvOptGrp|Vxt|Objects" is off.
#pragma once

#include <string>

#include "kit/io/FbxIOPluginRegistry.h"

namespace vxt {

inline constexpr const char* kReaderDescription = "VXT (*.vxt)";
inline constexpr const char* kTextWriterDescription = "VXT text (*.vxt)";
inline constexpr const char* kCompactWriterDescription = "VXT compact (*.vxt)";
inline constexpr const char* kImportObjects = "Import|AdvOptGrp|FileFormat|Vxt|Objects";
inline constexpr const char* kExportObjects = "Export|AdvOptGrp|Vxt|Objects";

// Adds the reader and the two writers to a registry.
void Register(FbxIOPluginRegistry& pRegistry);

// The document the last read or write was given, and how often the writer's
// option filler ran, for tests to check.
struct Observed {
    const void* mLastDocument = nullptr;
    int mExportFillerCalls = 0;
    std::string mLastTargetVersion;
};
Observed& Seen();

}  // namespace vxt
