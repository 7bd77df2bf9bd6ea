// The meshes of an FBX 6 file read one by one through the reader's mesh
// reader, each from the block of its "Model" (type "Mesh") or "Geometry"
// (sub-type "Mesh") object, without the rest of the read.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "../fbx7reader/ReaderTestSupport.h"
#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/fbx6/reader/FbxReaderV6.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/io/FbxImporter.h"

namespace meshes6 {

struct ReadMesh {
    std::string mName;  // the object's name without its type prefix
    FbxMesh* mMesh = nullptr;
    bool mAccepted = false;
};

class MeshReader : public FbxReaderV6 {
public:
    MeshReader(FbxManager& pManager, FbxImporter& pImporter, FbxStatus& pStatus)
        : FbxReaderV6(pManager, pImporter, 0, pStatus) {}

    std::vector<ReadMesh> ReadAll(const std::string& pPath) {
        std::vector<ReadMesh> meshes;
        if (!OpenByNameWithFlags(pPath.c_str(), 0)) return meshes;
        FbxFieldContainer& c = *GetContainer();
        if (c.GetSectionIndex() == -1)
            c.OpenMainSection();
        else
            c.RewindBlock();
        if (c.FindField("Objects") && c.EnterBlock()) {
            for (const char* kind : {"Model", "Geometry"}) {
                while (c.FindField(kind)) {
                    const std::string fullName = c.NextString();
                    const std::string type = c.NextString();
                    if (type == "Mesh" && c.EnterBlock()) {
                        ReadMesh read;
                        read.mName = fullName.substr(fullName.find("::") == std::string::npos ? 0 : fullName.find("::") + 2);
                        read.mMesh = FbxMesh::Create(&GetManager(), read.mName.c_str());
                        read.mAccepted = ParseMesh(*read.mMesh);
                        meshes.push_back(read);
                        c.ExitBlock();
                    }
                    c.CloseField();
                }
            }
            c.ExitBlock();
        }
        CloseFile();
        return meshes;
    }
};

// The file's meshes, made in the session's manager.
inline std::vector<ReadMesh> ReadMeshes(readertest::KitSession& pSession, const std::string& pPath,
                                        FbxStatus& pStatus) {
    FbxImporter* importer = FbxImporter::Create(pSession.Manager(), "");
    std::vector<ReadMesh> meshes;
    {
        MeshReader reader(*pSession.Manager(), *importer, pStatus);
        meshes = reader.ReadAll(pPath);
    }
    importer->Destroy();
    return meshes;
}

}  // namespace meshes6
