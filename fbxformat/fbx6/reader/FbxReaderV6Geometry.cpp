// Meshes and subdivision surfaces of FBX 6 files. A mesh's lists are read
// value by value straight into the mesh; its polygons must name its control
// points, or the mesh is refused: code that walks it later trusts them.

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"
#include "fbxformat/common/FbxGeometryFields.h"
#include "fbxformat/fbx6/reader/FbxReaderV6.h"
#include "kit/core/FbxStatus.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"
#include "kit/scene/FbxSubDiv.h"

bool FbxReaderV6::ReadMeshRow(const ObjectHeader& pHeader) {
    auto* mesh = static_cast<FbxMesh*>(CreateObject(FbxMesh::ClassId, pHeader));
    if (!mesh) return true;
    ParseObjectProperties(mesh, true);
    if (!ParseMesh(*mesh)) {
        mesh->Destroy();
        return true;
    }
    Record(mesh, pHeader);
    return true;
}

// A subdivision needs at least one level to stand for anything; one
// without is left out of the scene.
bool FbxReaderV6::ReadSubDivRow(const ObjectHeader& pHeader) {
    auto* subdiv = static_cast<FbxSubDiv*>(CreateObject(FbxSubDiv::ClassId, pHeader));
    if (!subdiv) return true;
    if (!ParseSubdiv(*subdiv)) {
        subdiv->Destroy();
        return true;
    }
    Record(subdiv, pHeader);
    return true;
}

// False, with the levels left as they were, for a "LevelCount" below 1.
bool FbxReaderV6::ParseSubdiv(FbxSubDiv& pSubdiv) {
    FbxFieldContainer& c = *Active();
    c.ReadIntField("GeometryVersion", 0);
    const bool sized = pSubdiv.InitLevels(c.ReadIntField("LevelCount", 0), FbxSubDiv::eCatmullClark, FbxSubDiv::ePower2);
    pSubdiv.AssignCurrentLevel(c.ReadIntField("CurrentLevel", 0));
    pSubdiv.AssignDisplaySmoothness(c.ReadIntField("Smoothness", 0));
    return sized;
}

bool FbxReaderV6::ParseMesh(FbxMesh& pMesh) {
    Active()->ReadIntField("GeometryVersion", 0);
    ParseSubdivisionSettings(pMesh);
    ParseMeshVertices(pMesh);
    if (!ParsePolygonVertexIndex(pMesh)) return false;
    ParseMeshEdges(pMesh);
    ParseLayers(pMesh);
    ParseGeometryLinks(pMesh);
    ParseGeometryShapes(pMesh);
    return true;
}

// The settings are there only with "Smoothness"; without it the others
// are not looked at.
bool FbxReaderV6::ParseSubdivisionSettings(FbxMesh& pMesh) {
    FbxFieldContainer& c = *Active();
    FbxFieldReadScope smoothnessField(c, "Smoothness");
    if (!smoothnessField) return true;
    pMesh.AssignSmoothnessLevel(c.NextInt());
    smoothnessField.Close();
    struct IntSetting {
        const char* mField;
        void (FbxMesh::*mAssign)(int);
    };
    struct BoolSetting {
        const char* mField;
        void (FbxMesh::*mAssign)(bool);
    };
    for (const IntSetting& setting : {IntSetting{"PreviewDivisionLevels", &FbxMesh::AssignPreviewDivisionLevels},
                                      IntSetting{"RenderDivisionLevels", &FbxMesh::AssignRenderDivisionLevels}}) {
        const FbxFieldReadScope field(c, setting.mField);
        if (!field) continue;
        // Negative division levels mean none.
        const int levels = c.NextInt();
        (pMesh.*setting.mAssign)(levels < 0 ? 0 : levels);
    }
    if (FbxFieldReadScope displaySubdivisionsField{c, "DisplaySubdivisions"}) {
        pMesh.AssignDisplaySubdivisions(c.NextBool());
    }
    if (FbxFieldReadScope boundaryRuleField{c, "BoundaryRule"}) {
        pMesh.AssignBoundaryRule(c.NextInt());
    }
    for (const BoolSetting& setting : {BoolSetting{"PreserveBorders", &FbxMesh::AssignPreserveBorders},
                                       BoolSetting{"PreserveHardEdges", &FbxMesh::AssignPreserveHardEdges},
                                       BoolSetting{"PropagateEdgeHardness", &FbxMesh::AssignPropagateEdgeHardness}}) {
        const FbxFieldReadScope field(c, setting.mField);
        if (!field) continue;
        (pMesh.*setting.mAssign)(c.NextBool());
    }
    return true;
}

bool FbxReaderV6::ParseMeshVertices(FbxMesh& pMesh) {
    FbxGeometryFields::ReadVertices(*Active(), pMesh);
    return true;
}

bool FbxReaderV6::ParsePolygonVertexIndex(FbxMesh& pMesh) {
    return FbxGeometryFields::ReadPolygonVertexIndex(*Active(), pMesh, GetStatus());
}

// An edge names the polygon vertex it starts at; one naming none starts
// at the first.
bool FbxReaderV6::ParseMeshEdges(FbxMesh& pMesh) {
    FbxFieldContainer& c = *Active();
    FbxFieldReadScope edgesField(c, "Edges");
    if (!edgesField) return true;
    const int count = c.GetValueCount();
    if (count > 0) {
        const int polygonVertices = pMesh.GetPolygonVertexCount();
        pMesh.ResizeEdgeArray(count);
        int* edges = pMesh.GetEdgeArray();
        for (int i = 0; i < count; ++i) {
            const int value = c.NextInt();
            edges[i] = value >= 0 && value < polygonVertices ? value : 0;
        }
    }
    return true;
}

// A subdivision's node holds its base mesh second and its finest last.
void FbxReaderV6::LinkSubdivLevels(FbxScene& pScene) {
    for (int i = 0; i < pScene.RootProperty.GetSrcObjectCount<FbxSubDiv>(); ++i) {
        FbxSubDiv* subdiv = pScene.RootProperty.GetSrcObject<FbxSubDiv>(i);
        FbxNode* node = subdiv->GetNode();
        if (!node) continue;
        const int count = node->GetNodeAttributeCount();
        if (count > 1) subdiv->SetBaseMesh(FbxCast<FbxMesh>(node->GetNodeAttributeByIndex(1)));
        if (count >= 3) subdiv->SetFinestMesh(FbxCast<FbxMesh>(node->GetNodeAttributeByIndex(count - 1)));
    }
}
