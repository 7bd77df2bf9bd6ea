// The FBX options of an import or export settings tree: the groups
// "Import|AdvOptGrp|FileFormat|Fbx" and "Export|AdvOptGrp|Fbx" with their
// defaults. Each filler adds its group once and leaves an existing one alone.
#pragma once

class FbxIOSettings;

void FillFbxImportOptions(FbxIOSettings& pIOSettings);
void FillFbxExportOptions(FbxIOSettings& pIOSettings);
