#pragma once

// A node of the scene has one parent. Files can link a node under a second
// node (by mistake or on purpose, to close a loop or to make a lattice of
// "diamonds" whose walks never end): the FBX 6 and FBX 7 readers keep the
// first parent link of each node, drop the others and say so in the
// importer's status. A node linked under a node attribute (a geometry, a
// camera) as if it were its parent is no child of anything there: that
// link is dropped too, and said so, so that the cycle check and the
// writers see the nodes' real tree. Links from nodes to other objects
// (sets, layers, collections) are no parent links and stay.

#include "kit/core/FbxString.h"

class FbxObject;
class FbxStatus;

class FbxParentLinks {
public:
    // True when linking pSource under pDestination would give a node a
    // second parent node, or a node attribute for a parent; the link is
    // then counted as dropped.
    bool DropsLink(FbxObject* pSource, FbxObject* pDestination);
    int GetDroppedCount() const { return mDropped + mDroppedUnderAttributes; }
    // Sets the status to say how many links were dropped (a warning: the
    // read goes on), unless it already holds an error or warning.
    void Report(FbxStatus& pStatus) const;

private:
    int mDropped = 0;
    FbxString mFirstNode;
    int mDroppedUnderAttributes = 0;
    FbxString mFirstNodeUnderAttribute;
};
