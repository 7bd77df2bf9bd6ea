// Replacements of a node's geometry by an equivalent one of another class,
// for writers whose target format knows only the older classes.
#pragma once

class FbxManager;
class FbxNode;
class FbxNurbs;
class FbxNurbsSurface;

class FbxGeometryConverter {
public:
    explicit FbxGeometryConverter(FbxManager* pManager) : mManager(pManager) {}

    // A new NURBS object (in no document) with the surface's grid, control
    // points, knots, layers and properties, every multiplicity 1; null
    // without a manager.
    FbxNurbs* ConvertNurbsSurfaceToNurbs(const FbxNurbsSurface& pSurface) const;
    // Makes such a copy the node's attribute in place of its NURBS surface,
    // which is destroyed unless another node still shows it. False, with
    // nothing changed, when the node's attribute is no NURBS surface.
    bool ReplaceNurbsSurfaceByNurbs(FbxNode* pNode) const;

private:
    FbxManager* mManager;
};
