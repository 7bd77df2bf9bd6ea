// Meshes placed in world space by their nodes, and matched polygon by
// polygon against a .obj's faces (positions, and per corner the UV and
// normal), for the corpus tests of every reader.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "StatedGeometry.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/math/FbxAMatrix.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"

namespace worldpolygons {

using Polygon = std::vector<std::array<double, 3>>;

// A polygon's corners in world space, with the UV and normal of each where
// it has them.
struct Corners {
    Polygon mPositions;
    std::vector<std::array<double, 2>> mUVs;
    Polygon mNormals;
};

inline std::vector<std::vector<int>> MeshPolygons(const FbxMesh& pMesh) {
    std::vector<std::vector<int>> polygons;
    for (int p = 0; p < pMesh.GetPolygonCount(); ++p) {
        polygons.emplace_back();
        for (int k = 0; k < pMesh.GetPolygonSize(p); ++k) polygons.back().push_back(pMesh.GetPolygonVertex(p, k));
    }
    return polygons;
}

// The UV of a polygon corner from the mesh's first UV set, by its mapping.
inline bool CornerUV(const FbxMesh& pMesh, int pPolygon, int pCorner, std::array<double, 2>& pUV) {
    const FbxLayerElementUV* uvs = pMesh.GetElementUV(0);
    if (!uvs) return false;
    int entry = -1;
    switch (uvs->GetMappingMode()) {
        case FbxLayerElement::eByControlPoint: entry = pMesh.GetPolygonVertex(pPolygon, pCorner); break;
        case FbxLayerElement::eByPolygonVertex: entry = pMesh.GetPolygonVertexIndex(pPolygon) + pCorner; break;
        case FbxLayerElement::eByPolygon: entry = pPolygon; break;
        case FbxLayerElement::eAllSame: entry = 0; break;
        default: return false;
    }
    FbxVector2 uv;
    if (!uvs->GetMappedValue(entry, uv)) return false;
    pUV = {uv[0], uv[1]};
    return true;
}

// Every polygon of every mesh, placed by its node (global transform, then
// the node's geometric offset); normals go by the inverse transpose.
inline std::vector<Corners> WorldPolygons(FbxScene* pScene) {
    std::vector<Corners> polygons;
    for (int n = 0; n < pScene->GetNodeCount(); ++n) {
        FbxNode* node = pScene->GetNode(n);
        for (int a = 0; a < node->GetNodeAttributeCount(); ++a) {
            auto* mesh = FbxCast<FbxMesh>(node->GetNodeAttributeByIndex(a));
            if (!mesh) continue;
            const FbxAMatrix offset(node->GetGeometricTranslation(FbxNode::eSourcePivot),
                                    node->GetGeometricRotation(FbxNode::eSourcePivot),
                                    node->GetGeometricScaling(FbxNode::eSourcePivot));
            const FbxAMatrix world = node->EvaluateGlobalTransform() * offset;
            const FbxAMatrix normalMatrix = world.Inverse().Transpose();
            const FbxVector4 origin = normalMatrix.MultT(FbxVector4(0, 0, 0, 0));
            const auto polygonIndices = MeshPolygons(*mesh);
            for (int p = 0; p < int(polygonIndices.size()); ++p) {
                Corners corners;
                for (int k = 0; k < int(polygonIndices[size_t(p)].size()); ++k) {
                    const FbxVector4 at = world.MultT(mesh->GetControlPointAt(polygonIndices[size_t(p)][size_t(k)]));
                    corners.mPositions.push_back({at[0], at[1], at[2]});
                    std::array<double, 2> uv{};
                    if (CornerUV(*mesh, p, k, uv)) corners.mUVs.push_back(uv);
                    FbxVector4 normal;
                    if (mesh->GetPolygonVertexNormal(p, k, normal)) {
                        const FbxVector4 turned = normalMatrix.MultT(FbxVector4(normal[0], normal[1], normal[2], 0));
                        std::array<double, 3> v{turned[0] - origin[0], turned[1] - origin[1], turned[2] - origin[2]};
                        const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
                        if (length > 0)
                            for (double& c : v) c /= length;
                        corners.mNormals.push_back(v);
                    }
                }
                polygons.push_back(std::move(corners));
            }
        }
    }
    return polygons;
}

inline bool Near(const std::array<double, 3>& pA, const std::array<double, 3>& pB) {
    for (int k = 0; k < 3; ++k)
        if (std::fabs(pA[k] - pB[k]) > 1e-4 * std::max(1.0, std::fabs(pB[k]))) return false;
    return true;
}

// The same corners in the same turn, from any first corner; that corner
// of pB goes to pStart.
inline bool SamePolygon(const Polygon& pA, const Polygon& pB, size_t* pStart = nullptr) {
    if (pA.size() != pB.size() || pA.empty()) return pA.size() == pB.size();
    for (size_t start = 0; start < pB.size(); ++start) {
        bool same = true;
        for (size_t k = 0; k < pA.size() && same; ++k) same = Near(pA[k], pB[(start + k) % pB.size()]);
        if (same) {
            if (pStart) *pStart = start;
            return true;
        }
    }
    return false;
}

struct Matches {
    int mPolygons = 0;
    int mUVs = 0, mUVsCompared = 0;
    int mNormals = 0, mNormalsCompared = 0;
};

// How many of the scene's polygons find an unused .obj face equal to them,
// and of their corners how many carry the .obj's UV and normal.
inline Matches MatchPolygons(const std::vector<Corners>& pScene, const stated::ObjFile& pObj,
                      const std::vector<Polygon>& pFaces) {
    std::vector<bool> used(pFaces.size(), false);
    Matches matches;
    for (const Corners& polygon : pScene) {
        for (size_t j = 0; j < pFaces.size(); ++j) {
            size_t start = 0;
            if (used[j] || !SamePolygon(polygon.mPositions, pFaces[j], &start)) continue;
            used[j] = true;
            ++matches.mPolygons;
            const size_t n = polygon.mPositions.size();
            for (size_t k = 0; k < n; ++k) {
                const size_t corner = (start + k) % n;
                const int uv = pObj.mFaceUVs[j][corner];
                if (uv >= 0 && polygon.mUVs.size() == n) {
                    ++matches.mUVsCompared;
                    const auto& expected = pObj.mUVs[size_t(uv)];
                    matches.mUVs += std::fabs(polygon.mUVs[k][0] - expected[0]) <= 1e-4 &&
                                    std::fabs(polygon.mUVs[k][1] - expected[1]) <= 1e-4;
                }
                const int normal = pObj.mFaceNormals[j][corner];
                if (normal >= 0 && polygon.mNormals.size() == n) {
                    ++matches.mNormalsCompared;
                    auto expected = pObj.mNormals[size_t(normal)];
                    const double length =
                        std::sqrt(expected[0] * expected[0] + expected[1] * expected[1] + expected[2] * expected[2]);
                    bool near = length > 0;
                    for (int c = 0; c < 3 && near; ++c) near = std::fabs(polygon.mNormals[k][c] - expected[c] / length) <= 1e-3;
                    matches.mNormals += near;
                }
            }
            break;
        }
    }
    return matches;
}

}  // namespace worldpolygons
