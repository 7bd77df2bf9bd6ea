// Writer of FBX 6.x files; binary unless told otherwise.
#pragma once

#include "kit/io/FbxFormatWriter.h"

class FbxExporter;

class FbxWriterV6 : public FbxFormatWriter {
public:
    // File modes: the file is binary for eBinary and eEncrypted, and
    // enciphered for eEncrypted.
    enum EFileMode { eASCII = 0, eBinary = 1, eEncrypted = 2 };

    FbxWriterV6(FbxManager& pManager, FbxExporter& pExporter, int pPluginID, FbxStatus& pStatus);
    ~FbxWriterV6() override;

    bool CreateByName(const char* pFileName) override;
    bool CloseFile() override;
    bool HasOpenFile() const override { return false; }
    bool WriteDocument(FbxDocument* pDocument) override;

    // Takes effect when the file is created.
    void SetFileMode(int pFileMode) { mFileMode = pFileMode; }
    int GetFileMode() const { return mFileMode; }
    bool WritesBinary() const { return mFileMode == eBinary || mFileMode == eEncrypted; }
    bool WritesEnciphered() const { return mFileMode == eEncrypted; }

private:
    FbxExporter& mExporter;
    int mFileMode = eBinary;
};
