// The benchmarks' generated grid: one mesh of side x side quads on a flat
// grid of (side + 1)^2 points, with its polygon vertex indexes, a normal per
// polygon vertex and a UV per point. Written as a binary FBX 7.5 file with
// raw or compressed arrays, through the field container alone.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "fbxformat/container/FbxFieldContainer.h"

namespace benchgrid {

struct Grid {
    std::vector<double> points, normals, uvs;
    std::vector<int> polygonVertices;
    size_t ArrayBytes() const {
        return (points.size() + normals.size() + uvs.size()) * sizeof(double) + polygonVertices.size() * sizeof(int);
    }
};

inline Grid MakeGrid(int pSide) {
    Grid g;
    const int row = pSide + 1;
    g.points.reserve(size_t(row) * row * 3);
    g.uvs.reserve(size_t(row) * row * 2);
    for (int j = 0; j < row; ++j)
        for (int i = 0; i < row; ++i) {
            g.points.insert(g.points.end(), {i * 0.01, j * 0.01, 0.0});
            g.uvs.insert(g.uvs.end(), {double(i) / pSide, double(j) / pSide});
        }
    g.polygonVertices.reserve(size_t(pSide) * pSide * 4);
    g.normals.reserve(size_t(pSide) * pSide * 12);
    for (int j = 0; j < pSide; ++j)
        for (int i = 0; i < pSide; ++i) {
            const int a = j * row + i;
            g.polygonVertices.insert(g.polygonVertices.end(), {a, a + 1, a + row + 1, ~(a + row)});
            for (int k = 0; k < 4; ++k) g.normals.insert(g.normals.end(), {0.0, 0.0, 1.0});
        }
    return g;
}

inline void PutDoubles(FbxFieldContainer& w, const char* pName, const std::vector<double>& pValues) {
    w.StartField(pName);
    w.PutDoubleArray(int64_t(pValues.size()), pValues.data());
    w.FinishField();
}

// Ends the "Objects" block (whose mesh, id 10, was just written) with a
// model (id 20) of that name, and links the mesh to the model and the model
// to the root.
inline void FinishWithModel(FbxFieldContainer& w, const char* pModelName) {
    w.StartField("Model");
    w.PutLong(20);
    w.PutString(pModelName);
    w.PutString("Mesh");
    w.StartBlock();
    w.WriteIntField("Version", 232);
    w.FinishBlock();
    w.FinishField();
    w.FinishBlock();
    w.FinishField();
    w.StartField("Connections");
    w.StartBlock();
    for (const auto& [source, destination] : {std::pair<int64_t, int64_t>{10, 20}, {20, 0}}) {
        w.StartField("C");
        w.PutString("OO");
        w.PutLong(source);
        w.PutLong(destination);
        w.FinishField();
    }
    w.FinishBlock();
    w.FinishField();
}

// Creates a binary FBX 7.5 file and starts its mesh (id 10) of that name:
// the definitions, the "Objects" block, the geometry record's block. False
// when the file cannot be made.
inline bool StartMeshFile(FbxFieldContainer& w, const std::filesystem::path& pPath, bool pCompress,
                          const char* pGeometryName) {
    w.SetFbx7Mode(true);
    w.SetCompressArrays(pCompress);
    FbxIOFileHeaderInfo info;
    info.mFileVersion = 7500;
    if (!w.CreateFile(pPath.string().c_str(), nullptr, true, false, &info)) return false;
    w.StartField("Definitions");
    w.StartBlock();
    for (const char* type : {"Model", "Geometry"}) {
        w.StartField("ObjectType");
        w.PutString(type);
        w.StartBlock();
        w.WriteIntField("Count", 1);
        w.FinishBlock();
        w.FinishField();
    }
    w.FinishBlock();
    w.FinishField();
    w.StartField("Objects");
    w.StartBlock();
    w.StartField("Geometry");
    w.PutLong(10);
    w.PutString(pGeometryName);
    w.PutString("Mesh");
    w.StartBlock();
    return true;
}

// The file: one model holding the grid's mesh. False when writing failed.
inline bool WriteGridFile(const std::filesystem::path& pPath, const Grid& pGrid, bool pCompress) {
    FbxStatus status;
    FbxFieldContainer w(&status, true);
    if (!StartMeshFile(w, pPath, pCompress, "Geometry::Grid")) return false;
    PutDoubles(w, "Vertices", pGrid.points);
    w.StartField("PolygonVertexIndex");
    w.PutIntArray(int64_t(pGrid.polygonVertices.size()), pGrid.polygonVertices.data());
    w.FinishField();
    w.WriteIntField("GeometryVersion", 124);
    for (const auto& [block, field, mapping, values] :
         {std::tuple{"LayerElementNormal", "Normals", "ByPolygonVertex", &pGrid.normals},
          std::tuple{"LayerElementUV", "UV", "ByVertice", &pGrid.uvs}}) {
        w.StartField(block);
        w.PutInt(0);
        w.StartBlock();
        w.WriteIntField("Version", 101);
        w.WriteStringField("MappingInformationType", mapping);
        w.WriteStringField("ReferenceInformationType", "Direct");
        PutDoubles(w, field, *values);
        w.FinishBlock();
        w.FinishField();
    }
    w.StartField("Layer");
    w.PutInt(0);
    w.StartBlock();
    for (const char* type : {"LayerElementNormal", "LayerElementUV"}) {
        w.StartField("LayerElement");
        w.StartBlock();
        w.WriteStringField("Type", type);
        w.WriteIntField("TypedIndex", 0);
        w.FinishBlock();
        w.FinishField();
    }
    w.FinishBlock();
    w.FinishField();
    w.FinishBlock();
    w.FinishField();
    FinishWithModel(w, "Model::Grid");
    w.CloseFile();
    if (status.Error()) std::fprintf(stderr, "write failed: %s\n", status.GetErrorString());
    return !status.Error();
}

}  // namespace benchgrid
