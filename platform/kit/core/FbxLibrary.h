// A library: a document that gathers objects for other documents to use,
// such as materials or assets shared between scenes.
#pragma once

#include "kit/core/FbxDocument.h"

class FbxLibrary : public FbxDocument {
    FBXKIT_OBJECT_DECLARE(FbxLibrary, FbxDocument)
};
