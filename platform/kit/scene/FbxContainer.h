// Containers: a group of scene objects published from a template file. The
// container names its template; the template object knows where its file
// lies and which templates it extends.
#pragma once

#include <vector>

#include "kit/core/FbxObject.h"

class FbxContainerTemplate : public FbxObject {
    FBXKIT_OBJECT_DECLARE(FbxContainerTemplate, FbxObject)
public:
    FbxPropertyString ContainerTemplatePath;

    // Reads the template file at a path and keeps the names of the
    // templates it extends, in file order; false when it cannot be read.
    bool ParseTemplateFile(const char* pPath, std::vector<FbxString>* pExtendedNames = nullptr);
    int ExtendTemplateCount() const { return static_cast<int>(mExtendPaths.size()); }
    const char* ExtendTemplatePathAt(int pIndex) const;
    void AddExtendedTemplatePath(const char* pPath);
    void ClearExtendedTemplatePaths() { mExtendPaths.clear(); }

private:
    std::vector<FbxString> mExtendPaths;
};

class FbxContainer : public FbxObject {
    FBXKIT_OBJECT_DECLARE(FbxContainer, FbxObject)
public:
    FbxPropertyString TemplateName;
    FbxPropertyString TemplatePath;
    FbxPropertyString TemplatePackageVersion;
    FbxPropertyString ViewStyle;

    // Made on first use; it goes with the container.
    FbxContainerTemplate* GetContainerTemplate();

protected:
    ~FbxContainer() override;

private:
    void Watch(FbxContainerTemplate* pTemplate, bool pWatch);
    static void OnTemplateDestroying(void* pContainer, int, const void* pTemplate);
    FbxContainerTemplate* mTemplate = nullptr;
};
