// The version vocabulary of the FBX format: the version names that writers
// offer as export choices ("FBX201400"), their numbers, and the file version
// numbers that file headers carry (7400).
#pragma once

// Version names, newest first.
inline constexpr const char* FBX_2020_00_COMPATIBLE = "FBX202000";
inline constexpr const char* FBX_2019_00_COMPATIBLE = "FBX201900";
inline constexpr const char* FBX_2018_00_COMPATIBLE = "FBX201800";
inline constexpr const char* FBX_2016_00_COMPATIBLE = "FBX201600";
inline constexpr const char* FBX_2014_00_COMPATIBLE = "FBX201400";
inline constexpr const char* FBX_2013_00_COMPATIBLE = "FBX201300";
inline constexpr const char* FBX_2012_00_COMPATIBLE = "FBX201200";
inline constexpr const char* FBX_2011_00_COMPATIBLE = "FBX201100";
inline constexpr const char* FBX_2010_00_COMPATIBLE = "FBX201000";
inline constexpr const char* FBX_2009_00_COMPATIBLE = "FBX200900";
inline constexpr const char* FBX_2006_11_COMPATIBLE = "FBX200611";
inline constexpr const char* FBX_2006_08_COMPATIBLE = "FBX200608";
inline constexpr const char* FBX_2006_02_COMPATIBLE = "FBX200602_MB75";
inline constexpr const char* FBX_60_COMPATIBLE = "FBX60_MB60";
inline constexpr const char* FBX_2005_08_COMPATIBLE = "FBX200508_MB70";

// File version numbers as headers carry them.
enum FbxFileVersionNumber {
    FBX_FILE_VERSION_5800 = 5800,
    FBX_FILE_VERSION_6000 = 6000,
    FBX_FILE_VERSION_6100 = 6100,
    FBX_FILE_VERSION_7000 = 7000,
    FBX_FILE_VERSION_7099 = 7099,
    FBX_FILE_VERSION_7100 = 7100,
    FBX_FILE_VERSION_7200 = 7200,
    FBX_FILE_VERSION_7300 = 7300,
    FBX_FILE_VERSION_7400 = 7400,
    FBX_FILE_VERSION_7500 = 7500,
    FBX_FILE_VERSION_7600 = 7600,
    FBX_FILE_VERSION_7700 = 7700,
    FBX_DEFAULT_FILE_VERSION = FBX_FILE_VERSION_7700,
};

// The number of a version name ("FBX201400" -> 201400, "FBX200508_MB70" ->
// 2005); -1 for null, an empty text or a name not in the table. Names
// compare exactly: letter case matters.
int FbxVersionFromString(const char* pVersionName);

// A file version the writers can produce: 5800, 6100 and 7100 to 7700 stay,
// 7000 and 7099 become 7100, anything else becomes 7700.
int NormalizeFileVersion(int pFileVersion);
