// Geometry of FBX 5 files read one block at a time through the FBX 5
// reader's geometry readers, and geometry written through the FBX 5
// writer's, without the rest of a read or write: the tests see exactly
// what those readers make of a block.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../fbx7reader/ReaderTestSupport.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/fbx5/reader/FbxReaderV5.h"
#include "fbxformat/fbx5/writer/FbxWriterV5.h"
#include "kit/io/FbxExporter.h"
#include "kit/io/FbxImporter.h"

namespace geometry5 {

// Opens a file and leaves the cursor at the top of its main section, the
// layout flag set from the file.
class GeometryReader : public FbxReaderV5 {
public:
    GeometryReader(FbxManager& pManager, FbxImporter& pImporter, FbxStatus& pStatus)
        : FbxReaderV5(pManager, pImporter, 0, pStatus) {}

    bool Open(const std::filesystem::path& pPath) {
        if (!OpenByName(pPath.string().c_str())) return false;
        FbxFieldContainer& c = *GetContainer();
        if (c.GetSectionIndex() == -1 && !c.OpenMainSection()) return false;
        OpenDefinitionsSection(false);
        return true;
    }
    FbxFieldContainer& Fields() { return *GetContainer(); }
};

// A reader on pPath for pUse; false when the file does not open.
inline bool WithReader(readertest::KitSession& pSession, const std::filesystem::path& pPath, FbxStatus& pStatus,
                       const std::function<void(GeometryReader&, FbxFieldContainer&)>& pUse) {
    FbxImporter* importer = FbxImporter::Create(pSession.Manager(), "");
    bool opened = false;
    {
        GeometryReader reader(*pSession.Manager(), *importer, pStatus);
        opened = reader.Open(pPath);
        if (opened) pUse(reader, reader.Fields());
        reader.CloseFile();
    }
    importer->Destroy();
    return opened;
}

// A whole 5800 file whose main section holds what pWrite writes through
// the writer's geometry writers, at its top level.
inline bool WriteGeometryFile(readertest::KitSession& pSession, const std::filesystem::path& pPath, int pFileMode,
                              const std::function<void(FbxWriterV5&)>& pWrite) {
    FbxExporter* exporter = FbxExporter::Create(pSession.Manager(), "");
    exporter->SetIOSettings(pSession.Settings());
    FbxStatus status;
    bool ok = false;
    {
        FbxWriterV5 writer(*pSession.Manager(), *exporter, 0, status);
        writer.SetFileMode(pFileMode);
        ok = writer.CreateByName(pPath.string().c_str());
        if (ok) pWrite(writer);
        ok = writer.CloseFile() && ok && !status.Error();
    }
    exporter->Destroy();
    return ok;
}

}  // namespace geometry5
