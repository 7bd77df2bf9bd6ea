// What the "Geometry" records of an FBX 7 file state, read through the field
// container alone, and what a Wavefront .obj beside it holds: the expected
// values of the geometry tests, independent of the reader.
#pragma once

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "StatedFbx.h"

namespace stated {

// One layer block as the file states it. The values stay unexpanded: mMapping, mReference and
// mIndices are kept beside them, so a test must resolve a corner's value itself. mIndices stays
// empty when the block has no index array.
struct StatedElement {
    std::string mMapping, mReference;
    std::vector<double> mValues;
    std::vector<int> mIndices;
};

// One geometry record, with its arrays flat as stored. mPolygonVertexIndex still carries the
// negative end marks that StatedPolygons decodes, so its entries can't index mVertices directly.
struct StatedMesh {
    std::string mName;
    std::vector<double> mVertices;
    std::vector<int> mPolygonVertexIndex;
    std::vector<int> mEdges;
    // The first block of each kind, when there is one.
    bool mHasNormals = false, mHasUVs = false;
    // Meaningful only when the matching flag above is set. The flag says that the block's field
    // was found, not that its arrays hold anything.
    StatedElement mNormals, mUVs;
};

// Copies a named array out of the block the container is in. When the field is absent or yields no
// array, pOut keeps what it had, so callers pass an empty vector.
inline void NextDoubles(FbxFieldContainer& c, const char* pName, std::vector<double>& pOut) {
    if (!c.FindField(pName)) return;
    int count = 0;
    const double* values = c.NextDoubleArray(&count);
    // The values are copied while the field is still open; the pointer comes from the container
    // and is not kept past CloseField.
    if (values) pOut.assign(values, values + count);
    c.CloseField();
}

inline void NextInts(FbxFieldContainer& c, const char* pName, std::vector<int>& pOut) {
    if (!c.FindField(pName)) return;
    int count = 0;
    const int* values = c.NextIntArray(&count);
    if (values) pOut.assign(values, values + count);
    c.CloseField();
}

// Reads the first pBlock found from the current position. True means only that the field was
// there; when its block can't be entered, pOut stays at its defaults.
inline bool NextElement(FbxFieldContainer& c, const char* pBlock, const char* pData, const char* pIndex,
                        StatedElement& pOut) {
    if (!c.FindField(pBlock)) return false;
    if (c.EnterBlock()) {
        pOut.mMapping = c.ReadStringField("MappingInformationType", "");
        pOut.mReference = c.ReadStringField("ReferenceInformationType", "");
        NextDoubles(c, pData, pOut.mValues);
        NextInts(c, pIndex, pOut.mIndices);
        c.ExitBlock();
    }
    c.CloseField();
    // Back to the start of the enclosing block, so that the next layer kind is found whichever
    // order the file writes them in.
    c.RewindBlock();
    return true;
}

// The "Mesh" geometry records of the file, in file order.
inline bool ReadStatedMeshes(const std::filesystem::path& pPath, std::vector<StatedMesh>& pMeshes) {
    return WithOpenFbx7(pPath, [&](FbxFieldContainer& c, const FbxIOFileHeaderInfo&) {
        // This leaves only the lambda: the function still returns true, with pMeshes as it was.
        // The result tells that the file opened, not that it has meshes.
        if (!c.FindField("Objects")) return;
        if (c.EnterBlock()) {
            while (c.FindField("Geometry")) {
                // The record's values are read by position: id, name, sub-class. The id isn't
                // needed, but it has to be consumed to reach the name.
                c.NextLong();
                std::string name = c.NextString();
                const std::string subClass = c.NextString();
                // The sub-class is tested first, so the block of another kind of geometry is never
                // entered and its record goes straight to CloseField.
                if (subClass == "Mesh" && c.EnterBlock()) {
                    StatedMesh mesh;
                    const size_t cut = name.find("::");
                    // "Geometry::Cube" becomes "Cube"; a name without "::" is kept whole.
                    mesh.mName = cut == std::string::npos ? name : name.substr(cut + 2);
                    NextDoubles(c, "Vertices", mesh.mVertices);
                    NextInts(c, "PolygonVertexIndex", mesh.mPolygonVertexIndex);
                    NextInts(c, "Edges", mesh.mEdges);
                    // The array lookups above have moved through the block, so the search for
                    // layer blocks starts again at its top.
                    c.RewindBlock();
                    mesh.mHasNormals = NextElement(c, "LayerElementNormal", "Normals", "NormalsIndex", mesh.mNormals);
                    mesh.mHasUVs = NextElement(c, "LayerElementUV", "UV", "UVIndex", mesh.mUVs);
                    pMeshes.push_back(std::move(mesh));
                    c.ExitBlock();
                }
                c.CloseField();
            }
            c.ExitBlock();
        }
        c.CloseField();
    });
}

// Polygons of a stated polygon-vertex array: a negative value ends one.
inline std::vector<std::vector<int>> StatedPolygons(const std::vector<int>& pIndex) {
    // Starting with one empty polygon keeps back() valid from the first value on.
    std::vector<std::vector<int>> polygons(1);
    for (const int value : pIndex) {
        // The last corner is stored as -(index + 1), which lets index 0 carry the mark too. {0, 1,
        // 2, -4, 4, 5, -7} gives {0, 1, 2, 3} and {4, 5, 6}.
        polygons.back().push_back(value < 0 ? -value - 1 : value);
        if (value < 0) polygons.emplace_back();
    }
    // Drops the empty polygon opened after the last end mark, or the initial one on empty input. A
    // last polygon without an end mark is kept.
    if (polygons.back().empty()) polygons.pop_back();
    return polygons;
}

// A Wavefront .obj: positions, texture coordinates, normals and faces (each
// face its positions' indices, and per corner its coordinate's and normal's
// index, -1 when the corner has none).
struct ObjFile {
    std::vector<std::array<double, 3>> mPositions, mNormals;
    std::vector<std::array<double, 2>> mUVs;
    // Parallel arrays: each "f" line adds one entry to all three, and entry i of each inner vector
    // belongs to the same corner.
    std::vector<std::vector<int>> mFaces, mFaceUVs, mFaceNormals;
};

// Appends to pObj without clearing it. False only when the file can't be opened; lines of other
// kinds are skipped.
inline bool ReadObj(const std::filesystem::path& pPath, ObjFile& pObj) {
    std::ifstream in(pPath);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "v") {
            // Zeroed first, so components missing from the line read as 0.
            std::array<double, 3> p{};
            words >> p[0] >> p[1] >> p[2];
            pObj.mPositions.push_back(p);
        } else if (kind == "vt") {
            std::array<double, 2> t{};
            words >> t[0] >> t[1];
            pObj.mUVs.push_back(t);
        } else if (kind == "vn") {
            std::array<double, 3> n{};
            words >> n[0] >> n[1] >> n[2];
            pObj.mNormals.push_back(n);
        } else if (kind == "f") {
            std::vector<int> face, uvs, normals;
            std::string corner;
            // One corner: v, v/vt, v//vn or v/vt/vn; negative counts back.
            auto index = [](const std::string& pText, size_t pCount) {
                // An empty part, as between the slashes of "5//7", means that the corner has no
                // such index.
                if (pText.empty()) return -1;
                const int value = std::atoi(pText.c_str());
                // Indices in the file count from 1, so "3" gives 2. Negative ones count back from
                // the elements read so far: "-1" after 8 positions gives 7. The caller must
                // therefore pass the size at this line, not the final one.
                return value > 0 ? value - 1 : static_cast<int>(pCount) + value;
            };
            while (words >> corner) {
                const size_t first = corner.find('/');
                // Without a first slash there is no second. "5/2" has first = 1 and no second,
                // giving position 4, coordinate 1 and normal -1; "5//7" has first = 1 and second =
                // 2, giving 4, -1 and 6.
                const size_t second = first == std::string::npos ? first : corner.find('/', first + 1);
                face.push_back(index(corner.substr(0, first), pObj.mPositions.size()));
                uvs.push_back(first == std::string::npos
                                  ? -1
                                  : index(corner.substr(first + 1, second == std::string::npos ? second : second - first - 1),
                                          pObj.mUVs.size()));
                normals.push_back(second == std::string::npos ? -1 : index(corner.substr(second + 1), pObj.mNormals.size()));
            }
            pObj.mFaces.push_back(std::move(face));
            pObj.mFaceUVs.push_back(std::move(uvs));
            pObj.mFaceNormals.push_back(std::move(normals));
        }
    }
    return true;
}

}  // namespace stated
