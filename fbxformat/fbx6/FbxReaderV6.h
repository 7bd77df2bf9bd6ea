// Reader of FBX 6.x files.
#pragma once

#include "fbxformat/fbx5/FbxReaderBeforeV7.h"

class FbxReaderV6 : public FbxReaderBeforeV7 {
public:
    using FbxReaderBeforeV7::FbxReaderBeforeV7;

    bool OpenByNameWithFlags(const char* pFileName, int pFlags) override;
    bool ReadDocument(FbxDocument* pDocument) override;

protected:
    bool Opened(bool pOpened) override;

private:
    // What the importer asked to learn at open time (EOpenFlag bits).
    int mOpenFlags = 0;
};
