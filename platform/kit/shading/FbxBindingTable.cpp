/*
 * Implements tables whose entries pair a source side with a destination side, and the views that
 * read and write one side of an entry. A side carries a type text and a content text. A property
 * view compares the type text with its own before it touches the content, while a semantic view
 * only needs an entry to be there. A property side therefore has to be claimed through Create, or
 * the create flag of the view's constructor, before SetProperty stores anything.
 */
#include "kit/shading/FbxBindingTable.h"

#include <algorithm>
#include <cstring>

FBXKIT_OBJECT_IMPLEMENT(FbxBindingTableBase, "BindingTable", nullptr, "BindingTable::")
FBXKIT_OBJECT_IMPLEMENT(FbxBindingTable, "BindingTable", nullptr, "BindingTable::")
FBXKIT_OBJECT_IMPLEMENT(FbxBindingOperator, "BindingOperator", nullptr, "BindingOperator::")

FbxBindingOperator::FbxBindingOperator(FbxManager& pManager, const char* pName) : FbxBindingTableBase(pManager, pName) {
    FunctionName.StaticInit(this, "FunctionName", FbxStringDT, FbxString());
}

FbxBindingTableBase::FbxBindingTableBase(FbxManager& pManager, const char* pName) : FbxObject(pManager, pName) {}

FbxBindingTableEntry& FbxBindingTableBase::AddNewEntry() { return mEntries.emplace_back(); }

FbxBindingTable::FbxBindingTable(FbxManager& pManager, const char* pName) : FbxBindingTableBase(pManager, pName) {
    const FbxString empty;
    TargetName.StaticInit(this, "TargetName", FbxStringDT, empty);
    TargetType.StaticInit(this, "TargetType", FbxStringDT, empty);
    DescRelativeURL.StaticInit(this, "DescRelativeURL", FbxXRefUrlDT, empty);
    DescAbsoluteURL.StaticInit(this, "DescAbsoluteURL", FbxXRefUrlDT, empty);
    DescTAG.StaticInit(this, "DescTAG", FbxStringDT, empty);
    CodeRelativeURL.StaticInit(this, "CodeRelativeURL", FbxXRefUrlDT, empty);
    CodeAbsoluteURL.StaticInit(this, "CodeAbsoluteURL", FbxXRefUrlDT, empty);
    CodeTAG.StaticInit(this, "CodeTAG", FbxStringDT, empty);
}

bool FbxEntryView::IsValid() const {
    // A side that was never given a type fails as well, because its type text matches no view's.
    const FbxBindingTableEntry::Side* side = AnySide();
    return side && side->mEntryType == EntryType();
}

void FbxEntryView::Create() {
    // Only the type text changes. Content the side already held stays, and this view reads it
    // until a setter replaces it.
    if (FbxBindingTableEntry::Side* side = AnySide()) side->mEntryType = EntryType();
}

FbxBindingTableEntry::Side* FbxEntryView::ValidSide() const { return IsValid() ? AnySide() : nullptr; }

const char* FbxPropertyEntryView::GetProperty() const {
    const FbxBindingTableEntry::Side* side = ValidSide();
    return side ? side->mText.Buffer() : "";
}

void FbxPropertyEntryView::SetProperty(const char* pPropertyName) {
    if (FbxBindingTableEntry::Side* side = ValidSide()) side->mText = pPropertyName;
}

namespace {
// Where the trailing digits of a semantic begin, or its length when they
// are not an index (none, or fewer than two characters before them).
size_t IndexStart(const FbxString& pSemantic) {
    const char* text = pSemantic.Buffer();
    size_t length = std::strlen(text);
    size_t start = length;
    while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9') --start;
    // "TEXCOORD12" has length 10 and the scan stops at 8, so the index starts at 8. "N1" stops at
    // 1, which is under two characters, so the whole length 2 is returned and the digit counts as
    // part of the name.
    return start >= 2 ? start : length;
}
}  // namespace

FbxString FbxSemanticEntryView::GetSemantic(bool pAppendIndex) const {
    const FbxBindingTableEntry::Side* side = AnySide();
    if (!side) return FbxString();
    if (pAppendIndex) return side->mText;
    return FbxString(side->mText.Buffer(), IndexStart(side->mText));
}

void FbxSemanticEntryView::SetSemantic(const char* pSemantic) {
    // The type text is not checked here, unlike in SetProperty, so the text is stored whatever
    // kind the side is.
    if (FbxBindingTableEntry::Side* side = AnySide()) side->mText = pSemantic;
}

int FbxSemanticEntryView::GetIndex() const {
    const FbxBindingTableEntry::Side* side = AnySide();
    if (!side) return 0;
    // Without an index this points at the terminating zero, the loop does not run and the result
    // is 0. "uv0" gives 0 too, so the result alone does not tell whether an index was present.
    const char* digits = side->mText.Buffer() + IndexStart(side->mText);
    // Long runs of digits saturate rather than overflow.
    long long value = 0;
    for (; *digits; ++digits) value = std::min(value * 10 + (*digits - '0'), 2147483647LL);
    return static_cast<int>(value);
}
