// Camera fields of FBX 5 model blocks (and of the producer cameras of the
// settings), shared by the FBX 5 reader and writer.
#pragma once

class FbxCamera;
class FbxFieldContainer;

// Resolution format names of the "FormatName" field. A code outside the
// table, and the square format, are written as "Custom"; any unknown name
// reads as the custom format.
const char* CameraFormatNameV5(int pFormat);
int CameraFormatFromNameV5(const char* pName);

// Film format names of the "ApertureFormat" field: "Custom" for the custom
// code and any code outside the table; an empty name reads as the TV
// projection format, any other unknown name as the custom one.
const char* ApertureFormatNameV5(int pFormat);
int ApertureFormatFromNameV5(const char* pName);

// Reads a camera block whose leading "Type" has been taken already (or that
// has none). Files of the older layout keep every camera value here; the
// 5.8 layout keeps most of them in the model's property block and only the
// view fields newer files share. Answers the block's "Version" (0 when
// absent); blocks of the older layout below version 200 name their
// background picture by file, which the camera then holds.
int ReadCameraFieldsV5(FbxFieldContainer& pContainer, FbxCamera& pCamera, bool pOldLayout);

// The version below which older-layout blocks name the background by file
// instead of by media.
constexpr int kCameraMediaVersionV5 = 200;

// Writes the camera block; producer cameras go without the leading "Type".
void WriteCameraFieldsV5(FbxFieldContainer& pContainer, const FbxCamera& pCamera, bool pWithoutType);
