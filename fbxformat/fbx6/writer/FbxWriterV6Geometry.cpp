// Meshes and subdivisions in FBX 6 blocks. Points go out through the
// geometry's pivot; lists go straight from the kit's arrays to the file.

#include <cstring>

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxGeometryFields.h"
#include "fbxformat/common/FbxGeometryWriting.h"
#include "fbxformat/fbx6/writer/FbxWriterV6Engine.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/geometry/FbxGeometryConversion.h"
#include "kit/geometry/FbxLine.h"
#include "kit/geometry/FbxTrimNurbsSurface.h"
#include "kit/math/FbxAMatrix.h"
#include "kit/scene/FbxSubDiv.h"

namespace {

// Whether a layer of the mesh holds smoothing that goes out by edge only
// after conversion.
bool HasPolygonSmoothing(const FbxMesh& pMesh) {
    for (int i = 0; i < pMesh.GetLayerCount(); ++i) {
        const FbxLayerElementSmoothing* smoothing = pMesh.GetLayer(i)->GetSmoothing();
        if (smoothing && smoothing->GetMappingMode() == FbxLayerElement::eByPolygon &&
            smoothing->GetReferenceMode() == FbxLayerElement::eDirect)
            return true;
    }
    return false;
}

}  // namespace

bool FbxWriterV6Engine::WritesBooleanSmoothing(const FbxString& pTargetVersion) {
    for (const char* target : {"FBX60_MB60", "FBX200508_MB70", "FBX200602_MB75", "FBX200608", "FBX200611"})
        if (pTargetVersion == target) return true;
    return false;
}

bool FbxWriterV6Engine::EmitMesh(FbxMesh& pMesh) {
    const int points = pMesh.GetControlPointsCount();
    if (points == 0) return true;
    FbxFieldContainer& c = Container();
    if (pMesh.GetSmoothnessLevel() > 1) {
        c.WriteIntField("Smoothness", pMesh.GetSmoothnessLevel());
        c.WriteIntField("PreviewDivisionLevels", pMesh.GetPreviewDivisionLevels());
        c.WriteIntField("RenderDivisionLevels", pMesh.GetRenderDivisionLevels());
        c.WriteIntField("DisplaySubdivisions", pMesh.GetDisplaySubdivisions() ? 1 : 0);
        c.WriteIntField("BoundaryRule", pMesh.GetBoundaryRule());
        c.WriteIntField("PreserveBorders", pMesh.GetPreserveBorders() ? 1 : 0);
        c.WriteIntField("PreserveHardEdges", pMesh.GetPreserveHardEdges() ? 1 : 0);
        c.WriteIntField("PropagateEdgeHardness", pMesh.GetPropagateEdgeHardness() ? 1 : 0);
    }

    FbxGeometryWriting::WritePoints(c, "Vertices", pMesh, false);

    if (pMesh.GetPolygonCount() > 0) EmitPolygonVertexIndex(pMesh);

    // Smoothing that the target takes by edge only needs edges to go
    // with it: a mesh without any gets them made for the file.
    FbxArray<int> edges;
    if (pMesh.GetMeshEdgeCount() > 0) {
        const int* own = pMesh.GetEdgeArray();
        for (int e = 0; e < pMesh.GetMeshEdgeCount(); ++e) edges.Add(own[e]);
    } else if (BooleanSmoothing() && HasPolygonSmoothing(pMesh)) {
        FbxGeometryConversion::ComputeMeshEdges(pMesh, edges);
    }
    if (edges.GetCount() > 0) {
        FbxFieldWriteScope edgesField(c, "Edges");
        for (int e = 0; e < edges.GetCount(); ++e) c.PutInt(edges[e]);
    }
    EmitGeometryLayers(pMesh, &edges);
    return EmitGeometryShapes(pMesh);
}

// A line's points, through its pivot as a mesh's, and the runs that join
// them.
bool FbxWriterV6Engine::EmitLine(FbxLine& pLine) {
    FbxFieldContainer& c = Container();
    c.WriteIntField("LineVersion", 100);
    FbxGeometryWriting::WritePoints(c, "Points", pLine, false);
    FbxGeometryFields::WriteLinePointsIndex(c, pLine);
    return true;
}

// The last vertex of each polygon goes out complemented.
bool FbxWriterV6Engine::EmitPolygonVertexIndex(FbxMesh& pMesh) {
    FbxGeometryWriting::WritePolygonVertexIndex(Container(), pMesh);
    return true;
}

bool FbxWriterV6Engine::EmitSubdivFields(FbxSubDiv& pSubdiv) {
    FbxFieldContainer& c = Container();
    c.WriteIntField("GeometryVersion", 100);
    c.WriteIntField("LevelCount", pSubdiv.LevelCount());
    c.WriteIntField("CurrentLevel", pSubdiv.CurrentLevel());
    c.WriteIntField("Smoothness", pSubdiv.DisplaySmoothness());
    return true;
}

bool FbxWriterV6Engine::EmitGeometryCommon(FbxGeometry& pGeometry) {
    FbxArray<int> edges;
    if (auto* mesh = FbxCast<FbxMesh>(&pGeometry))
        for (int e = 0; e < mesh->GetMeshEdgeCount(); ++e) edges.Add(mesh->GetEdgeAt(e));
    EmitGeometryLayers(pGeometry, &edges);
    // A trimmed surface's shapes are those of its own surface's block.
    if (!pGeometry.Is<FbxTrimNurbsSurface>()) EmitGeometryShapes(pGeometry);
    return true;
}
