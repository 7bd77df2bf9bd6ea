// Which objects a writer sends out as generic object records: those of a
// class with a file type name that none of its own record writers takes.
#pragma once

#include <span>
#include <vector>

#include "kit/core/FbxClassId.h"

class FbxObject;

// The ids of the named classes the kit knows; names it does not know are
// passed over.
std::vector<FbxClassId> FbxClassIdsNamed(std::span<const char* const> pNames);

// Whether pObject goes out as a generic record: its class has a file type
// name, and is an exclusive collection or of none of pOwnClasses.
bool FbxIsGenericObjectClass(const FbxObject& pObject, const std::vector<FbxClassId>& pOwnClasses);
