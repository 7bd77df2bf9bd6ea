/*
 * Copies the leading numbers of an "Offset" field, in the order they stand, into a rotation
 * property and then a translation property.
 */
#include "fbxformat/common/FbxConstraintFields.h"

#include "fbxformat/container/FbxFieldContainer.h"
#include "fbxformat/container/FbxFieldScopes.h"

namespace fbxconstraintfields {

void ReadParentOffsets(FbxFieldContainer& c, FbxProperty& pRotation, FbxProperty& pTranslation) {
    const FbxFieldReadScope offsetField(c, "Offset");
    if (!offsetField) return;
    double values[3] = {};
    c.NextDoubles(values, 3);
    pRotation.Set(FbxDouble3(values[0], values[1], values[2]));
    if (!pTranslation.IsValid()) return;
    // The buffer is refilled: values 1 to 6 give rotation (1, 2, 3), translation (4, 5, 6).
    c.NextDoubles(values, 3);
    // The offsets hold three doubles, as the kit declares them.
    pTranslation.Set(FbxDouble3(values[0], values[1], values[2]));
}

}  // namespace fbxconstraintfields
