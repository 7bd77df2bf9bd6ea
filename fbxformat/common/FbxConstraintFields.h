// Constraint fields the FBX 6 and FBX 7 readers read alike.
#pragma once

#include "kit/core/FbxProperty.h"

class FbxFieldContainer;

namespace fbxconstraintfields {

// A parent constraint's "Offset" field: its first three values set
// pRotation, the next three pTranslation when that is a property. Without
// the field both keep what the properties block gave them.
void ReadParentOffsets(FbxFieldContainer& c, FbxProperty& pRotation, FbxProperty& pTranslation);

}  // namespace fbxconstraintfields
