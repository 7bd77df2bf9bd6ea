// The data types named by the type texts of property records: a text met
// again during a read is not looked up again.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "kit/core/FbxDataType.h"

class FbxRecordTypeNames {
public:
    struct Named {
        FbxDataType mType;     // invalid: the text names no type
        bool mNoValue = false;  // records of the type carry no value
    };
    // What the text names; a text counts up to its first zero byte.
    const Named& Find(std::string_view pText);

private:
    struct Slot {
        std::string mText;
        bool mFilled = false;
        Named mNamed;
    };
    // A slot per hash of the text: a text that takes another's slot sends
    // that one back to the look-up when it comes again.
    static constexpr size_t kSlots = 64;
    std::array<Slot, kSlots> mSlots;
};
