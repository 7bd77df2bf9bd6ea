// The folders of named projects: where a reader puts the media it extracts
// ("EmbeddedFileProject", "TemporaryFileProject") when the host chose one.
// The manager holds one; readers lend it to the file they read.
#pragma once

#include <map>
#include <string>

#include "kit/core/FbxString.h"

class FbxReferenceManager {
public:
    virtual ~FbxReferenceManager() = default;
    // The folder of the project, or the empty text when it is not set.
    virtual FbxString GetProjectPath(const char* pProjectName) const {
        const auto at = mProjects.find(pProjectName ? pProjectName : "");
        return at == mProjects.end() ? FbxString() : FbxString(at->second.c_str());
    }
    // An empty or null folder forgets the project.
    void SetProjectPath(const char* pProjectName, const char* pFolder) {
        const std::string name(pProjectName ? pProjectName : "");
        if (pFolder && *pFolder)
            mProjects[name] = pFolder;
        else
            mProjects.erase(name);
    }

private:
    std::map<std::string, std::string> mProjects;
};
