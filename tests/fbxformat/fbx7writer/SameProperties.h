// The properties of an object written and read back, compared one by one:
// value, type, the flags files carry, limits and enumeration items.
#pragma once

#include <gtest/gtest.h>

#include "kit/core/FbxObject.h"

namespace sameproperties {

using Flags = FbxPropertyFlags;

// Every property of the object written comes back with its value, type,
// flags, limits and items; properties kept out of files are left aside.
inline void Expect(FbxObject& pWritten, FbxObject& pRead) {
    SCOPED_TRACE(pWritten.GetName());
    constexpr uint32_t kCarried = Flags::eAnimatable | Flags::eUserDefined | Flags::eHidden | Flags::eLockedAll |
                                  Flags::eMutedAll;
    int compared = 0;
    for (FbxProperty p = pWritten.RootProperty.FirstInTree(); p.IsValid(); p = p.NextInTree()) {
        if (p.GetFlag(Flags::eNotSavable)) continue;
        const FbxString name = p.GetHierarchicalName();
        SCOPED_TRACE(name.Buffer());
        FbxProperty q = pRead.RootProperty.FindDescendantByPath(name.Buffer(), true, "|");
        ASSERT_TRUE(q.IsValid());
        ++compared;
        const EFbxType code = p.GetPropertyDataType().ToEnum();
        EXPECT_EQ(q.GetPropertyDataType().ToEnum(), code);
        if (code != eFbxReference && code != eFbxUndefined) { EXPECT_TRUE(q.HasSameValueAs(p)); }
        EXPECT_EQ(static_cast<uint32_t>(q.GetFlags()) & kCarried, static_cast<uint32_t>(p.GetFlags()) & kCarried);
        if (!p.GetFlag(Flags::eUserDefined)) continue;
        EXPECT_EQ(q.HasLowerLimit(), p.HasLowerLimit());
        EXPECT_EQ(q.HasUpperLimit(), p.HasUpperLimit());
        if (p.HasLowerLimit()) { EXPECT_EQ(q.GetLowerLimit(), p.GetLowerLimit()); }
        if (p.HasUpperLimit()) { EXPECT_EQ(q.GetUpperLimit(), p.GetUpperLimit()); }
        ASSERT_EQ(q.GetEnumCount(), p.GetEnumCount());
        for (int i = 0; i < p.GetEnumCount(); ++i) EXPECT_STREQ(q.GetEnumValue(i), p.GetEnumValue(i));
    }
    EXPECT_GT(compared, 0);
}

}  // namespace sameproperties
