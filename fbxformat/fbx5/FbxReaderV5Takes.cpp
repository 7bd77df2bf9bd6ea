// Takes and animation, global, render and camera settings.
// Placeholders until the area lands: each answers success.

#include "fbxformat/fbx5/FbxReaderV5.h"

bool FbxReaderV5::ParseTakesSection(FbxScene&) { return true; }
bool FbxReaderV5::ParseTakeFile(FbxScene&, FbxTakeDescriptor&) { return true; }
bool FbxReaderV5::ParseTakeContent(FbxFieldContainer&, FbxScene&, FbxTakeDescriptor&) { return true; }
void FbxReaderV5::ParseObjectTakeData(FbxFieldContainer&, FbxObject&) {}
bool FbxReaderV5::ApplyTakeTimeShift(FbxScene&, FbxTakeDescriptor&) { return true; }
void FbxReaderV5::ParseVersion5Settings(FbxScene&) {}
void FbxReaderV5::ParseTimelineSettings(FbxScene&) {}
void FbxReaderV5::ParseRendererSettings(FbxScene&) {}
FbxString FbxReaderV5::RenameProducerCameras(const char*) { return FbxString(); }
