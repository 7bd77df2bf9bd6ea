/*
 * Answers two separate questions by linear search through constant tables: which number belongs to
 * a version name, and which file version to write for a requested one. Neither lookup keeps state
 * or depends on the other, and a miss gives a fixed fallback instead of an error report.
 */
#include "fbxformat/container/FbxVersionNames.h"

#include <cstring>

namespace {

struct VersionName {
    const char* mName;
    int mNumber;
};

// The numbers can't be worked out from the names: "FBX200602_MB75" gives 200602, but
// "FBX200508_MB70" gives 2005.
constexpr VersionName kVersionNames[] = {
    {FBX_2020_00_COMPATIBLE, 202000}, {FBX_2019_00_COMPATIBLE, 201900}, {FBX_2018_00_COMPATIBLE, 201800},
    {FBX_2016_00_COMPATIBLE, 201600}, {FBX_2014_00_COMPATIBLE, 201400}, {FBX_2013_00_COMPATIBLE, 201300},
    {FBX_2012_00_COMPATIBLE, 201200}, {FBX_2011_00_COMPATIBLE, 201100}, {FBX_2010_00_COMPATIBLE, 201000},
    {FBX_2009_00_COMPATIBLE, 200900}, {FBX_2006_11_COMPATIBLE, 200611}, {FBX_2006_08_COMPATIBLE, 200608},
    {FBX_2006_02_COMPATIBLE, 200602}, {FBX_60_COMPATIBLE, 6000},        {FBX_2005_08_COMPATIBLE, 2005},
};

struct VersionMapping {
    int mFrom;
    int mTo;
};

// Versions a writer can produce map to themselves; the two early 7.0 forms
// are written as 7100.
constexpr VersionMapping kWritableVersions[] = {
    {5800, 5800}, {6100, 6100}, {7000, 7100}, {7099, 7100}, {7100, 7100}, {7200, 7200},
    {7300, 7300}, {7400, 7400}, {7500, 7500}, {7600, 7600}, {7700, 7700},
};

}  // namespace

int FbxVersionFromString(const char* pVersionName) {
    if (!pVersionName || !*pVersionName) return -1;
    for (const VersionName& entry : kVersionNames)
        if (std::strcmp(entry.mName, pVersionName) == 0) return entry.mNumber;
    return -1;
}

// Only exact matches count, with no rounding to a neighbour: 6000 has no row, so it becomes 7700,
// not 6100.
int NormalizeFileVersion(int pFileVersion) {
    for (const VersionMapping& mapping : kWritableVersions)
        if (mapping.mFrom == pFileVersion) return mapping.mTo;
    return FBX_DEFAULT_FILE_VERSION;
}
