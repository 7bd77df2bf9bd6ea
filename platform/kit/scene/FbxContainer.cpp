/*
 * Manages the template object that a container owns, and scans template files for the names they
 * extend. The template is created on the first request and destroyed with the container. In
 * between, the container listens for the template's destruction, so its raw pointer is cleared if
 * something else destroys the template first, and the next request makes a new one.
 */
#include "kit/scene/FbxContainer.h"

#include <cstdio>
#include <string>

#include "kit/io/FbxPath.h"

FBXKIT_OBJECT_IMPLEMENT(FbxContainerTemplate, "ContainerTemplate", "", "ContainerTemplate::")
FBXKIT_OBJECT_IMPLEMENT(FbxContainer, "Container", "", "Container::")

FbxContainerTemplate::FbxContainerTemplate(FbxManager& pManager, const char* pName) : FbxObject(pManager, pName) {
    ContainerTemplatePath.StaticInit(this, "containerTemplatePath", FbxXRefUrlDT, FbxString(""));
}

// Null means that the index is outside the list; a path added as null was stored as empty text and
// comes back as that.
const char* FbxContainerTemplate::ExtendTemplatePathAt(int pIndex) const {
    return pIndex >= 0 && pIndex < ExtendTemplateCount() ? mExtendPaths[size_t(pIndex)].Buffer() : nullptr;
}

void FbxContainerTemplate::AddExtendedTemplatePath(const char* pPath) { mExtendPaths.emplace_back(pPath ? pPath : ""); }

bool FbxContainerTemplate::ParseTemplateFile(const char* pPath, std::vector<FbxString>* pExtendedNames) {
    // A template file is a small XML text; each template it extends stands
    // in an <extend name="..."/> element. Only the first megabyte is looked
    // at: a template is never larger.
    constexpr size_t kLongestTemplate = 1 << 20;
    std::FILE* in = FbxOpenFile(pPath, "rb");
    if (!in) return false;
    std::string text(kLongestTemplate, '\0');
    // Cutting the buffer to the bytes really read keeps the zero filling out of the search.
    text.resize(std::fread(text.data(), 1, kLongestTemplate, in));
    std::fclose(in);
    for (size_t at = text.find("<extend"); at != std::string::npos; at = text.find("<extend", at + 1)) {
        const size_t end = text.find('>', at);
        // The search for the name stays inside one element, so an element without a name cannot
        // pick up that of a later one. An element that is never closed runs to the end of the
        // text.
        const std::string element = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        const size_t name = element.find("name=\"");
        if (name == std::string::npos) continue;
        const size_t close = element.find('"', name + 6);
        if (close == std::string::npos) continue;
        // The 6 skips the characters of name=" itself. With the name found at 8 and the closing
        // quote at 15, the value starts at 14 and is 15 - 8 - 6 = 1 character long.
        if (pExtendedNames) pExtendedNames->emplace_back(element.substr(name + 6, close - name - 6).c_str());
    }
    return true;
}

FbxContainer::FbxContainer(FbxManager& pManager, const char* pName) : FbxObject(pManager, pName) {
    TemplateName.StaticInit(this, "templateName", FbxStringDT, FbxString(""));
    TemplatePath.StaticInit(this, "templatePath", FbxXRefUrlDT, FbxString(""));
    TemplatePackageVersion.StaticInit(this, "templateVersion", FbxStringDT, FbxString(""));
    ViewStyle.StaticInit(this, "viewStyle", FbxStringDT, FbxString(""));
}

FbxContainer::~FbxContainer() {
    if (!mTemplate) return;
    FbxContainerTemplate* held = mTemplate;
    // The listener goes and the member is cleared before Destroy, so the destroying event cannot
    // call back into a container that is itself being torn down.
    Watch(held, false);
    mTemplate = nullptr;
    held->Destroy();
}

FbxContainerTemplate* FbxContainer::GetContainerTemplate() {
    if (!mTemplate) {
        mTemplate = FbxContainerTemplate::Create(GetFbxManager(), "");
        if (mTemplate) Watch(mTemplate, true);
    }
    return mTemplate;
}

void FbxContainer::Watch(FbxContainerTemplate* pTemplate, bool pWatch) {
    if (pWatch)
        pTemplate->AddListener(FbxObject::eDestroyingEvent, &FbxContainer::OnTemplateDestroying, this);
    else
        pTemplate->RemoveListener(FbxObject::eDestroyingEvent, &FbxContainer::OnTemplateDestroying, this);
}

void FbxContainer::OnTemplateDestroying(void* pContainer, int, const void* pTemplate) {
    auto* container = static_cast<FbxContainer*>(pContainer);
    // Only the template held now may clear the pointer; an event from another one leaves it alone.
    if (container->mTemplate == pTemplate) container->mTemplate = nullptr;
}
