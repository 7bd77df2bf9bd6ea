// Reader of FBX 5.x files (and of anything older that the field container
// still opens). The plug-in entry also uses it first to learn a file's
// version, since its container makes no version test of its own below 7.0.
#pragma once

#include "fbxformat/fbx5/FbxReaderBeforeV7.h"

class FbxReaderV5 : public FbxReaderBeforeV7 {
public:
    using FbxReaderBeforeV7::FbxReaderBeforeV7;

    bool ReadDocument(FbxDocument* pDocument) override;
};
