// Binding tables of shading implementations: entries that bind one side (a
// property of the material, a semantic of the shader, ...) to another.
// Entry views read and write one side of an entry as one kind.
#pragma once

#include <deque>

#include "kit/core/FbxObject.h"

// One binding: a source side and a destination side, each a kind (the
// entry type text of the view that made it) and a text.
class FbxBindingTableEntry {
public:
    struct Side {
        FbxString mEntryType;
        FbxString mText;
    };
    Side& GetSide(bool pSource) { return pSource ? mSource : mDestination; }
    const char* GetSource() const { return mSource.mText.Buffer(); }
    void SetSource(const char* pText) { mSource.mText = pText; }
    const char* GetDestination() const { return mDestination.mText.Buffer(); }
    void SetDestination(const char* pText) { mDestination.mText = pText; }
    const char* GetEntryType(bool pAsSource) const { return (pAsSource ? mSource : mDestination).mEntryType.Buffer(); }
    void SetEntryType(const char* pType, bool pAsSource) { (pAsSource ? mSource : mDestination).mEntryType = pType; }

private:
    Side mSource;
    Side mDestination;
};

class FbxBindingTableBase : public FbxObject {
    FBXKIT_OBJECT_DECLARE(FbxBindingTableBase, FbxObject)
public:
    // A new empty entry at the end. Entries keep their address for the life
    // of the table, so earlier entries and their views stay usable.
    FbxBindingTableEntry& AddNewEntry();
    size_t GetEntryCount() const { return mEntries.size(); }
    FbxBindingTableEntry& GetEntry(size_t pIndex) { return mEntries[pIndex]; }

private:
    std::deque<FbxBindingTableEntry, FbxAllocator<FbxBindingTableEntry>> mEntries;
};

class FbxBindingTable : public FbxBindingTableBase {
    FBXKIT_OBJECT_DECLARE(FbxBindingTable, FbxBindingTableBase)
public:
    FbxPropertyString TargetName;
    FbxPropertyString TargetType;
    FbxPropertyString DescRelativeURL;
    FbxPropertyString DescAbsoluteURL;
    FbxPropertyString DescTAG;
    FbxPropertyString CodeRelativeURL;
    FbxPropertyString CodeAbsoluteURL;
    FbxPropertyString CodeTAG;
};

// A binding operator: entries that compute a value from other properties
// rather than pass one through.
class FbxBindingOperator : public FbxBindingTableBase {
    FBXKIT_OBJECT_DECLARE(FbxBindingOperator, FbxBindingTableBase)
public:
    FbxPropertyString FunctionName;
};

// A view of one side of an entry as one kind. A view on a side of another
// kind (or on no entry) is not valid.
class FbxEntryView {
public:
    FbxEntryView(FbxBindingTableEntry* pEntry, bool pAsSource, bool pCreate = false)
        : mEntry(pEntry), mAsSource(pAsSource) {
        (void)pCreate;  // derived views create once their kind is known
    }
    virtual ~FbxEntryView() = default;
    virtual bool IsValid() const;
    // Makes the side of this view's kind.
    virtual void Create();
    virtual const char* EntryType() const = 0;

protected:
    // The side when the view is valid, else null.
    FbxBindingTableEntry::Side* ValidSide() const;
    FbxBindingTableEntry::Side* AnySide() const { return mEntry ? &mEntry->GetSide(mAsSource) : nullptr; }
    void CreateIfAsked(bool pCreate) {
        if (pCreate && !IsValid()) Create();
    }

private:
    FbxBindingTableEntry* mEntry;
    bool mAsSource;
};

class FbxPropertyEntryView : public FbxEntryView {
public:
    static constexpr const char* sEntryType = "FbxPropertyEntry";
    FbxPropertyEntryView(FbxBindingTableEntry* pEntry, bool pAsSource, bool pCreate = false)
        : FbxEntryView(pEntry, pAsSource) {
        CreateIfAsked(pCreate);
    }
    const char* EntryType() const override { return sEntryType; }
    // The property name; empty when the view is not valid.
    const char* GetProperty() const;
    // Stored only when the view is valid.
    void SetProperty(const char* pPropertyName);
};

class FbxSemanticEntryView : public FbxEntryView {
public:
    static constexpr const char* sEntryType = "FbxSemanticEntry";
    FbxSemanticEntryView(FbxBindingTableEntry* pEntry, bool pAsSource, bool pCreate = false)
        : FbxEntryView(pEntry, pAsSource) {
        CreateIfAsked(pCreate);
    }
    const char* EntryType() const override { return sEntryType; }
    // The semantic; without its index, the digits that end it are left off
    // when at least two characters stand before them ("TEXCOORD1" ->
    // "TEXCOORD"). Empty without an entry.
    FbxString GetSemantic(bool pAppendIndex = true) const;
    void SetSemantic(const char* pSemantic);
    // The number GetSemantic(false) leaves off; 0 when it leaves none.
    int GetIndex() const;
};
