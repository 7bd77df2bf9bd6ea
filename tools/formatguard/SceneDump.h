// A canonical text of an imported scene: every object reachable from the
// scene (numbered in the order the scene and its connections list them),
// each with its properties (flags, values, enumeration items, limits) and
// connections, and what the kit keeps beside properties: control points,
// polygons, edges and layer elements of geometry, NURBS knots, shape and
// cluster indices and weights, pose matrices, node pivot sets and every key
// of every curve. The same scene gives the same text in any process: no
// addresses, counters or times go into it, and numbers are printed with
// the digits that give them back exactly.
#pragma once

#include <string>

class FbxImporter;
class FbxScene;

namespace formatguard {

// The scene's text; pMask (when not empty) is replaced by "<work>" wherever
// it appears in a text the scene holds, so that paths made absolute by the
// import read the same from any working folder. Unless pFull, properties
// that hold what their class declares are only counted and hashed.
std::string DumpScene(FbxScene& pScene, const std::string& pMask, bool pFull = false);

// What the importer learned of the file's header and takes.
std::string DumpImporter(FbxImporter& pImporter);

// Every occurrence of pFrom in pText replaced by pTo.
std::string Replaced(std::string pText, const std::string& pFrom, const std::string& pTo);

}  // namespace formatguard
