#pragma once

// A node of the scene has one parent. Files can link a node under a second
// node (by mistake or on purpose, to close a loop or to make a lattice of
// "diamonds" whose walks never end): the FBX 6 and FBX 7 readers keep the
// first parent link of each node, drop the others and say so in the
// importer's status.
//
// Only a link to a node makes a parent. A node linked to a node attribute
// (a curve lying on a surface, linked to the surface's geometry) is a
// source of that attribute and stays one: the attribute is no parent, so
// the node's parent, the node tree and the cycle check never see the link.
// Links from nodes to other objects (sets, layers, collections) are no
// parent links either and stay.

#include "kit/core/FbxString.h"

class FbxObject;
class FbxStatus;

class FbxParentLinks {
public:
    // True when linking pSource under pDestination would give a node a
    // second parent node; the link is then counted as dropped.
    bool DropsLink(FbxObject* pSource, FbxObject* pDestination);
    int GetDroppedCount() const { return mDropped; }
    // Sets the status to say how many links were dropped (a warning: the
    // read goes on), unless it already holds an error or warning.
    void Report(FbxStatus& pStatus) const;

private:
    int mDropped = 0;
    FbxString mFirstNode;
};
