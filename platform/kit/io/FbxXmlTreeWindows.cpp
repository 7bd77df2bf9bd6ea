// The XML reader of the Windows build: the system's own XmlLite, loaded at
// the first use (the toolchain has its header but no import library).
#ifdef _WIN32

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <objbase.h>
#include <initguid.h>
#include <xmllite.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "kit/io/FbxXmlTree.h"

namespace {

using CreateXmlReaderFunction = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);

// The lookup runs once per process, and call_once makes other threads wait for it. A failure is
// kept too: later calls answer null without another try. The module stays loaded because the
// function pointer leads into it.
CreateXmlReaderFunction XmlReaderFactory() {
    static CreateXmlReaderFunction factory = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        // From the system folder only, never from beside the program.
        if (HMODULE module = LoadLibraryExW(L"xmllite.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32))
            factory = reinterpret_cast<CreateXmlReaderFunction>(
                reinterpret_cast<void*>(GetProcAddress(module, "CreateXmlReader")));
    });
    return factory;
}

// The first conversion only measures the size in bytes, the second fills the text. With an
// explicit length no terminator is counted or written.
std::string Utf8(const wchar_t* pText, UINT pLength) {
    if (!pText || pLength == 0) return std::string();
    const int size = WideCharToMultiByte(CP_UTF8, 0, pText, static_cast<int>(pLength), nullptr, 0, nullptr, nullptr);
    std::string text(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    if (size > 0) WideCharToMultiByte(CP_UTF8, 0, pText, static_cast<int>(pLength), text.data(), size, nullptr, nullptr);
    return text;
}

// Releases a COM pointer on each way out of the scope. A copy would release it a second time, so
// it is used for locals that stay put.
template <class T>
struct Released {
    T* mPointer = nullptr;
    ~Released() {
        if (mPointer) mPointer->Release();
    }
};

}  // namespace

bool FbxReadXmlFile(const char* pPath, FbxXmlElement& pRoot, std::string& pError) {
    pRoot = FbxXmlElement();
    std::string bytes;
    if (!FbxReadXmlFileBytes(pPath, bytes, pError)) return false;
    const CreateXmlReaderFunction factory = XmlReaderFactory();
    if (!factory) {
        pError = "the system's XML reader (xmllite.dll) is not available";
        return false;
    }
    // The bytes go to the reader through a stream of their own.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size() ? bytes.size() : 1);
    if (!memory) {
        pError = "out of memory";
        return false;
    }
    if (void* at = GlobalLock(memory)) {
        if (!bytes.empty()) memcpy(at, bytes.data(), bytes.size());
        GlobalUnlock(memory);
    }
    Released<IStream> stream;
    // TRUE hands the memory to the stream, which frees it on its last release; it is freed by hand
    // only when this call fails.
    if (FAILED(CreateStreamOnHGlobal(memory, TRUE, &stream.mPointer))) {
        GlobalFree(memory);
        pError = "out of memory";
        return false;
    }
    // The block can be larger than asked for, and the stream takes its length from the block.
    // Cutting it to the file's size keeps stray bytes from being parsed after the document.
    ULARGE_INTEGER size;
    size.QuadPart = bytes.size();
    stream.mPointer->SetSize(size);
    Released<IXmlReader> reader;
    if (FAILED(factory(IID_IXmlReader, reinterpret_cast<void**>(&reader.mPointer), nullptr))) {
        pError = "the system's XML reader cannot be created";
        return false;
    }
    // A document type is read past; nothing outside the file is fetched.
    reader.mPointer->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Parse);
    reader.mPointer->SetProperty(XmlReaderProperty_XmlResolver, 0);
    reader.mPointer->SetProperty(XmlReaderProperty_MaxElementDepth, kFbxXmlMaxDepth);
    if (FAILED(reader.mPointer->SetInput(stream.mPointer))) {
        pError = "the system's XML reader takes no input";
        return false;
    }

    // The path from the root to the innermost element still open. The pointers lead into mChildren
    // vectors, yet stay valid: a vector grows only while its owner is on top, when the earlier
    // children have already been popped.
    std::vector<FbxXmlElement*> open;
    bool rootSeen = false;
    XmlNodeType type;
    HRESULT result;
    while ((result = reader.mPointer->Read(&type)) == S_OK) {
        const wchar_t* text = nullptr;
        UINT length = 0;
        switch (type) {
            case XmlNodeType_Element: {
                FbxXmlElement* element = nullptr;
                if (open.empty()) {
                    if (rootSeen) break;
                    rootSeen = true;
                    element = &pRoot;
                } else {
                    open.back()->mChildren.emplace_back();
                    element = &open.back()->mChildren.back();
                }
                // The root is level 1, so level 64 passes and level 65 is refused. Emptying pRoot
                // keeps a partial tree from the caller.
                if (open.size() + 1 > static_cast<size_t>(kFbxXmlMaxDepth)) {
                    pRoot = FbxXmlElement();
                    pError = "elements nested too deeply";
                    return false;
                }
                // The reader owns the text it hands out and may reuse it when it moves on, so each
                // name and value is converted at once.
                reader.mPointer->GetQualifiedName(&text, &length);
                element->mName = Utf8(text, length);
                for (HRESULT at = reader.mPointer->MoveToFirstAttribute(); at == S_OK;
                     at = reader.mPointer->MoveToNextAttribute()) {
                    const wchar_t* value = nullptr;
                    UINT valueLength = 0;
                    reader.mPointer->GetQualifiedName(&text, &length);
                    reader.mPointer->GetValue(&value, &valueLength);
                    element->mAttributes.emplace_back(Utf8(text, length), Utf8(value, valueLength));
                }
                // The attribute loop leaves the reader on an attribute, while IsEmptyElement asks
                // about the element. An element such as <a/> has no end event, so pushing it would
                // put its later siblings inside it.
                reader.mPointer->MoveToElement();
                if (!reader.mPointer->IsEmptyElement()) open.push_back(element);
                break;
            }
            case XmlNodeType_EndElement:
                if (!open.empty()) open.pop_back();
                break;
            case XmlNodeType_Text:
            case XmlNodeType_CDATA:
                // Pieces join in order: <a>x<b/>y</a> gives a the text "xy". Whitespace nodes have
                // a type of their own and are dropped by the default case.
                if (!open.empty() && SUCCEEDED(reader.mPointer->GetValue(&text, &length)))
                    open.back()->mText += Utf8(text, length);
                break;
            default: break;
        }
    }
    // The end of the input is S_FALSE, which counts as success, so only real errors come in here.
    if (FAILED(result)) {
        UINT line = 0, column = 0;
        reader.mPointer->GetLineNumber(&line);
        reader.mPointer->GetLinePosition(&column);
        pRoot = FbxXmlElement();
        char where[96];
        snprintf(where, sizeof where, "not well-formed XML at line %u, column %u (0x%08lx)", line, column,
                 static_cast<unsigned long>(result));
        pError = where;
        return false;
    }
    if (!rootSeen) {
        pError = "no document element";
        return false;
    }
    return true;
}

#endif
