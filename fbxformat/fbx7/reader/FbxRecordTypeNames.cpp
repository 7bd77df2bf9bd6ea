/*
 * Turns a property record's type text into a data type through a small cache with one slot per
 * hash; a miss overwrites the slot, so a returned reference keeps its answer only until another
 * text lands there.
 */
#include "fbxformat/fbx7/reader/FbxRecordTypeNames.h"

#include "kit/core/FbxPropertyTypes.h"

namespace {

size_t SlotOf(std::string_view pText, size_t pSlots) {
    if (pText.empty()) return 0;
    // The text "Time" gives 124 + 588 + 101 + 109 = 922, which is slot 26 of 64.
    const size_t mixed = pText.size() * 31u + static_cast<unsigned char>(pText.front()) * 7u +
                         static_cast<unsigned char>(pText.back()) + static_cast<unsigned char>(pText[pText.size() / 2]);
    return mixed % pSlots;
}

}  // namespace

const FbxRecordTypeNames::Named& FbxRecordTypeNames::Find(std::string_view pText) {
    pText = pText.substr(0, pText.find('\0'));
    Slot& slot = mSlots[SlotOf(pText, kSlots)];
    if (slot.mFilled && slot.mText == pText) return slot.mNamed;
    slot.mText.assign(pText);
    slot.mFilled = true;
    slot.mNamed.mType = FbxLookupDataType(slot.mText.c_str());
    const FbxDataType& type = slot.mNamed.mType;
    slot.mNamed.mNoValue = type.Is(FbxEventDT) || type.Is(FbxActionDT) || type.Is(FbxCompoundDT);
    return slot.mNamed;
}
