// The FBX formats in the kit's plug-in registry: one reader entry that finds
// a file's version family and creates its reader, and the entries of the
// FBX (7.x) and FBX 6 writers with their binary, ASCII and enciphered
// sub-formats. The entries only create objects and answer questions.
#pragma once

#include "kit/io/FbxIOPluginRegistry.h"
#include "kit/core/FbxStatus.h"

class FbxReaderV5;
class FbxReaderV6;
class FbxReaderV7;

// Sub-format of a writer entry to the file mode its writer gets: 0 binary
// (mode 1), 1 ASCII (mode 0), 2 enciphered binary (mode 2); -1 for any other.
int FbxWriterFileModeOf(int pSubID);

FbxFormatReader* CreateFbxReader(FbxManager& pManager, FbxImporter& pImporter, int pSubID, int pPluginID);
const void* GetFbxReaderInfo(int pRequest, int pSubID);
FbxFormatWriter* CreateFbxWriter(FbxManager& pManager, FbxExporter& pExporter, int pSubID, int pPluginID);
const void* GetFbxWriterInfo(int pRequest, int pSubID);
FbxFormatWriter* CreateFbx6Writer(FbxManager& pManager, FbxExporter& pExporter, int pSubID, int pPluginID);
const void* GetFbx6WriterInfo(int pRequest, int pSubID);

// New readers of one family, owned by the caller.
FbxReaderV5* NewFbx5Reader(FbxManager& pManager, FbxImporter& pImporter, const int& pPluginID, FbxStatus& pStatus);
FbxReaderV6* NewFbx6Reader(FbxManager& pManager, FbxImporter& pImporter, const int& pPluginID, FbxStatus& pStatus);
FbxReaderV7* NewFbx7Reader(FbxManager& pManager, FbxImporter& pImporter, const int& pPluginID, FbxStatus& pStatus);

// Adds the FBX reader, then the FBX writer and the FBX 6 writer.
void RegisterFbxPlugins(FbxIOPluginRegistry& pRegistry);
// Makes every registry created from now on start with the FBX entries, ahead
// of every other format, and gives the kit the FBX 5 reader and writer of
// nested pose scenes; safe to call more than once.
void InstallFbxPluginEntries();
