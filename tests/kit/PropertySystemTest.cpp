// Properties: typed values and their conversions, flags and values inherited
// from the class template, the tree, and data types.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>

#include "kit/fbxkit.h"
#include "kit/core/FbxPropertyValue.h"

// A class as later kit classes write theirs: members declared in the
// constructor with name, type, default and flags.
class FbxTestWidget : public FbxObject {
    FBXKIT_OBJECT_DECLARE(FbxTestWidget, FbxObject)
public:
    // The typed members are handles that the constructor binds through StaticInit. Settings is a
    // compound and SettingsOffset lives inside it, so the four properties form a tree two levels
    // deep under the object's root.
    FbxPropertyDouble Weight;
    FbxPropertyBool Enabled;
    FbxProperty Settings;
    FbxPropertyT<FbxDouble3> SettingsOffset;
};

// An owner that keeps a property read-only and counts changes.
class FbxTestGuard : public FbxObject {
    FBXKIT_OBJECT_DECLARE(FbxTestGuard, FbxObject)
public:
    FbxPropertyDouble Locked;
    FbxPropertyDouble Open;
    FbxPropertyDouble Secret;
    // Grows by one with each ePropertySet notice. Tests compare it with a count taken after
    // construction instead of with zero, so notices from the constructor's own set-up cannot upset
    // them.
    int mChanges = 0;
    // Requests are questions asked before the act, and returning false refuses it: Locked refuses
    // to be written and Secret refuses to be read. A set notice arrives after the fact, so it is
    // counted and then falls through to true.
    bool PropertyNotify(EPropertyNotifyType pType, const FbxProperty& pProperty) override {
        if (pType == ePropertySet) ++mChanges;
        if (pType == ePropertySetRequest) return pProperty != Locked;
        if (pType == ePropertyGetRequest) return pProperty != Secret;
        return true;
    }
};

FBXKIT_OBJECT_IMPLEMENT(FbxTestWidget, "Widget", nullptr, "Widget::")
FBXKIT_OBJECT_IMPLEMENT(FbxTestGuard, nullptr, nullptr, nullptr)

FbxTestGuard::FbxTestGuard(FbxManager& pManager, const char* pName) : FbxObject(pManager, pName) {
    // The defaults given here must arrive although PropertyNotify refuses later writes to Locked:
    // OwnersMayRefuseReadsAndChanges reads 1.0 back from it after a refused Set(5.0).
    Locked.StaticInit(this, "Locked", FbxDoubleDT, 1.0);
    Open.StaticInit(this, "Open", FbxDoubleDT, 2.0);
    Secret.StaticInit(this, "Secret", FbxDoubleDT, 3.0);
}

FbxTestWidget::FbxTestWidget(FbxManager& pManager, const char* pName) : FbxObject(pManager, pName) {
    // The tests rely on both the default of 100 and the animatable flag. An object that never sets
    // its own weight must read 100 until the class template is changed.
    Weight.StaticInit(this, "Weight", FbxWeightDT, 100.0, FbxPropertyFlags::eAnimatable);
    Enabled.StaticInit(this, "Enabled", FbxBoolDT, true);
    // Changing a flag inside the constructor counts as part of the class's set-up, so objects
    // later report eHidden as set but not as modified by themselves.
    Enabled.ModifyFlag(FbxPropertyFlags::eHidden, true);
    Settings.StaticInit(this, "Settings", FbxCompoundDT);
    // The parent is the Settings property rather than this, which gives the hierarchical name
    // "Settings|Offset". Settings therefore has to be initialised on the line before.
    SettingsOffset.StaticInit(Settings, "Offset", FbxTranslationDT, FbxDouble3(1, 2, 3));
}

namespace {

// Fixture that gives each test a manager of its own and one plain object to hang properties on.
// Tests do not free what they create; destroying the manager in TearDown ends it all, so no
// property or object pointer may be used after that.
struct Properties : ::testing::Test {
    void SetUp() override {
        manager = FbxManager::Create();
        object = FbxObject::Create(manager, "owner");
    }
    void TearDown() override { manager->Destroy(); }
    // The final false skips the search for an existing child of the same name, so a second call
    // with the same name makes a second property instead of returning the first.
    FbxProperty Make(const FbxDataType& pType, const char* pName = "p") {
        return FbxProperty::Create(object, pType, pName, "", false);
    }
    FbxManager* manager;
    FbxObject* object;
};

// One buffer of any layout, preset to a recognisable value.
struct Buffer {
    // Sized for the 4x4 matrix, the largest value, and aligned for doubles, so that a read of any
    // numeric or vector code fits.
    alignas(8) unsigned char raw[sizeof(FbxDouble4x4)];
    FbxString text{"preset"};
    // The pattern 0x5A in each byte makes untouched memory recognisable: a refused read must leave
    // it, and a read of three components must leave the fourth.
    Buffer() { std::memset(raw, 0x5A, sizeof raw); }
    // A string read assigns to a live FbxString object, so it cannot be pointed at raw bytes. The
    // other codes write plain memory.
    void* For(EFbxType pType) { return pType == eFbxString ? static_cast<void*>(&text) : raw; }
};

// Copies the bytes out instead of casting the pointer, which avoids reading the raw array through
// an unrelated type. T must be default constructible and made of plain bytes.
template <class T>
T As(const void* p) {
    T v;
    std::memcpy(static_cast<void*>(&v), p, sizeof(T));
    return v;
}

// Runs a table of conversions: each row stores a value in a property of one type, reads it back
// under another code into a preset buffer, and either checks the result or checks that the buffer
// was left alone.
TEST_F(Properties, ReadsConvertBetweenCodesOrRefuse) {
    using Check = std::function<void(Buffer&)>;
    struct Case {
        const char* what;
        FbxDataType type;
        // Returns whether the store step went as expected, which is not the same as Set
        // succeeding: the reference and compound rows return !p.Set(...), because those types must
        // refuse a value.
        std::function<bool(FbxProperty&)> store;
        EFbxType readAs;
        bool readable;
        // Null in rows that are not readable. It must be called for readable rows alone, since
        // calling an empty std::function throws.
        Check check;
    };
    // Kept in a local and captured by value by the one row that needs it. Converting NaN to an
    // integer with a plain cast is undefined in C++, so the expected 0 has to come from an
    // explicit rule in the conversion.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Numbers going to integers are cut toward zero and clamped: 2.75 reads as 2, 300 as a byte is
    // 255, -3 as unsigned is 0 and 1e20 is the largest int32. Text is the shortest that reads back
    // exactly, judged in the stored type: 0.1f gives "0.1", while 0.1 + 0.2 as a double needs
    // "0.30000000000000004". The value 2^62 + 1 would lose its final 1 if it passed through a
    // double, which holds 53 significant bits.
    const Case cases[] = {
        {"double as int", FbxDoubleDT, [](FbxProperty& p) { return p.Set(2.75); }, eFbxInt, true,
         [](Buffer& b) { EXPECT_EQ(As<int32_t>(b.raw), 2); }},
        {"double as float", FbxDoubleDT, [](FbxProperty& p) { return p.Set(2.5); }, eFbxFloat, true,
         [](Buffer& b) { EXPECT_EQ(As<float>(b.raw), 2.5f); }},
        {"double as bool", FbxDoubleDT, [](FbxProperty& p) { return p.Set(0.25); }, eFbxBool, true,
         [](Buffer& b) { EXPECT_EQ(b.raw[0], 1); }},
        {"double as text", FbxDoubleDT, [](FbxProperty& p) { return p.Set(2.5); }, eFbxString, true,
         [](Buffer& b) { EXPECT_EQ(b.text, "2.5"); }},
        {"float as its shortest text", FbxFloatDT, [](FbxProperty& p) { return p.Set(0.1f); }, eFbxString, true,
         [](Buffer& b) { EXPECT_EQ(b.text, "0.1"); }},
        {"double as its shortest text", FbxDoubleDT, [](FbxProperty& p) { return p.Set(0.1 + 0.2); }, eFbxString, true,
         [](Buffer& b) { EXPECT_EQ(b.text, "0.30000000000000004"); }},
        {"double fills a vector", FbxDoubleDT, [](FbxProperty& p) { return p.Set(4.0); }, eFbxDouble3, true,
         [](Buffer& b) { EXPECT_EQ(As<FbxDouble3>(b.raw), FbxDouble3(4, 4, 4)); }},
        {"int as double", FbxIntDT, [](FbxProperty& p) { return p.Set<int32_t>(-7); }, eFbxDouble, true,
         [](Buffer& b) { EXPECT_EQ(As<double>(b.raw), -7.0); }},
        {"int saturates to a byte", FbxIntDT, [](FbxProperty& p) { return p.Set<int32_t>(300); }, eFbxUChar, true,
         [](Buffer& b) { EXPECT_EQ(b.raw[0], 255); }},
        {"negative to unsigned is 0", FbxIntDT, [](FbxProperty& p) { return p.Set<int32_t>(-3); }, eFbxUInt, true,
         [](Buffer& b) { EXPECT_EQ(As<uint32_t>(b.raw), 0u); }},
        {"huge double saturates", FbxDoubleDT, [](FbxProperty& p) { return p.Set(1e20); }, eFbxInt, true,
         [](Buffer& b) { EXPECT_EQ(As<int32_t>(b.raw), std::numeric_limits<int32_t>::max()); }},
        {"NaN to int is 0", FbxDoubleDT, [nan](FbxProperty& p) { return p.Set(nan); }, eFbxInt, true,
         [](Buffer& b) { EXPECT_EQ(As<int32_t>(b.raw), 0); }},
        {"64-bit stays exact", FbxLongLongDT, [](FbxProperty& p) { return p.Set<int64_t>((int64_t{1} << 62) + 1); },
         eFbxLongLong, true, [](Buffer& b) { EXPECT_EQ(As<int64_t>(b.raw), (int64_t{1} << 62) + 1); }},
        {"bool from 2 is 1", FbxBoolDT, [](FbxProperty& p) { int32_t two = 2; return p.Set(&two, eFbxInt); }, eFbxInt, true,
         [](Buffer& b) { EXPECT_EQ(As<int32_t>(b.raw), 1); }},
        {"bool as text", FbxBoolDT, [](FbxProperty& p) { return p.Set(true); }, eFbxString, true,
         [](Buffer& b) { EXPECT_EQ(b.text, "true"); }},
        {"half float", FbxHalfFloatDT, [](FbxProperty& p) { return p.Set(1.5); }, eFbxFloat, true,
         [](Buffer& b) { EXPECT_EQ(As<float>(b.raw), 1.5f); }},
        {"vector as number", FbxDouble3DT, [](FbxProperty& p) { return p.Set(FbxDouble3(1, 2, 3)); }, eFbxDouble, true,
         [](Buffer& b) { EXPECT_EQ(As<double>(b.raw), 1.0); }},
        {"vector into four keeps the fourth", FbxDouble3DT, [](FbxProperty& p) { return p.Set(FbxDouble3(1, 2, 3)); },
         eFbxDouble4, true, [](Buffer& b) {
             // A three-component source writes its three doubles and stops, neither filling nor
             // clearing the rest of the wider target.
             EXPECT_EQ(As<FbxDouble3>(b.raw), FbxDouble3(1, 2, 3));
             // The fourth double starts at byte 24, after three of 8 bytes. Comparing it as an
             // integer checks the exact preset bits, where a floating-point comparison would have
             // to name an odd number.
             EXPECT_EQ(As<uint64_t>(b.raw + 24), 0x5A5A5A5A5A5A5A5Aull);
         }},
        {"vector as text refused", FbxDouble3DT, [](FbxProperty& p) { return p.Set(FbxDouble3(1, 2, 3)); }, eFbxString, false,
         nullptr},
        {"text spelling a number", FbxStringDT, [](FbxProperty& p) { return p.Set(FbxString(" 12 ")); }, eFbxInt, true,
         [](Buffer& b) { EXPECT_EQ(As<int32_t>(b.raw), 12); }},
        {"text spelling nothing", FbxStringDT, [](FbxProperty& p) { return p.Set(FbxString("12abc")); }, eFbxDouble, false,
         nullptr},
        {"text as vector refused", FbxStringDT, [](FbxProperty& p) { return p.Set(FbxString("1")); }, eFbxDouble3, false,
         nullptr},
        {"enum as text", FbxEnumDT, [](FbxProperty& p) { int32_t v = 3; return p.Set(&v, eFbxEnum); }, eFbxString, true,
         [](Buffer& b) { EXPECT_EQ(b.text, "3"); }},
        {"matrix only as matrix", FbxDouble4x4DT, [](FbxProperty& p) { return p.Set(FbxDouble4x4()); }, eFbxDouble, false,
         nullptr},
        {"reference holds nothing", FbxReferenceObjectDT, [](FbxProperty& p) { return !p.Set(1.0); }, eFbxDouble, false,
         nullptr},
        {"compound holds nothing", FbxCompoundDT, [](FbxProperty& p) { return !p.Set(FbxString("x")); }, eFbxString, false,
         nullptr},
        {"date as text", FbxDateTimeDT,
         [](FbxProperty& p) { return p.Set(FbxString("06/10/2023 17:11:25.191")); }, eFbxString, true,
         [](Buffer& b) { EXPECT_EQ(b.text, "06/10/2023 17:11:25.191"); }},
        {"distance as number", FbxDistanceDT, [](FbxProperty& p) { return p.Set(FbxDistance(2.5f, "m")); }, eFbxDouble, true,
         [](Buffer& b) { EXPECT_EQ(As<double>(b.raw), 2.5); }},
    };
    for (const auto& c : cases) {
        // Each row gets a fresh property named after its description, so no value carries over
        // from one row to the next.
        FbxProperty property = Make(c.type, c.what);
        EXPECT_TRUE(c.store(property)) << c.what;
        Buffer buffer;
        EXPECT_EQ(property.Get(buffer.For(c.readAs), c.readAs), c.readable) << c.what;
        if (c.readable) {
            c.check(buffer);
        } else {
            // A refused read must not leave a half-written result. Both targets are checked, so
            // the row's read code does not matter here.
            EXPECT_EQ(buffer.text, "preset") << c.what;
            EXPECT_EQ(buffer.raw[0], 0x5A) << c.what;
        }
    }
}

// Writing a narrower vector into a wider property replaces the leading components and keeps the
// others: after (1, 1, 1, 0.5), writing (0.1, 0.2, 0.3) leaves the alpha at 0.5.
TEST_F(Properties, PartialWritesKeepTheRestAndEqualWritesChangeNothing) {
    FbxProperty color = Make(FbxColor4DT);
    EXPECT_TRUE(color.Set(FbxDouble4(1, 1, 1, 0.5)));
    EXPECT_TRUE(color.Set(FbxDouble3(0.1, 0.2, 0.3)));
    EXPECT_EQ(color.Get<FbxDouble4>(), FbxDouble4(0.1, 0.2, 0.3, 0.5));
    EXPECT_EQ(color.Get<FbxColor>(), FbxColor(0.1, 0.2, 0.3, 0.5));
    // 65504 is the largest finite half float, (2 - 2^-10) * 2^15, and must survive unchanged.
    // Values far above it, such as 1e6, become infinity instead of clamping.
    EXPECT_EQ(FbxHalfFloat(65504.0f).Value(), 65504.0f);
    EXPECT_TRUE(std::isinf(FbxHalfFloat(1e6f).Value()));
    // This is -2^-14, the smallest normal half in magnitude, so it must come back exactly and with
    // its sign.
    EXPECT_EQ(FbxHalfFloat(-0.000061035156f).Value(), -0.000061035156f);
}

// Follows two objects of one class while their shared template changes. Flags and values are
// looked up in the template until an object gets its own state, and each flag and the value can
// leave and rejoin the template separately. The steps build on each other, so the order of the
// statements matters.
TEST_F(Properties, ObjectsInheritFlagsAndValuesFromTheirClassTemplate) {
    FbxTestWidget* first = FbxTestWidget::Create(manager, "first");
    FbxTestWidget* second = FbxTestWidget::Create(manager, "second");
    FbxProperty weightTemplate = second->GetClassRootProperty().FindChild("Weight");
    // Stops the test here when the template property is missing, since the rest works through it.
    ASSERT_TRUE(weightTemplate.IsValid());
    EXPECT_EQ(first->GetClassRootProperty(), second->GetClassRootProperty());

    // What the constructor set is the class's, not modified by the object.
    EXPECT_TRUE(second->Enabled.GetFlag(FbxPropertyFlags::eHidden));
    // GetFlag reports the effective state, ModifiedFlag whether this object itself departed from
    // its class. A flag set by the constructor is therefore true for the first and false for the
    // second.
    EXPECT_FALSE(second->Enabled.ModifiedFlag(FbxPropertyFlags::eHidden));
    EXPECT_TRUE(second->Weight.GetFlag(FbxPropertyFlags::eStatic));
    EXPECT_EQ(second->Weight.GetFlagInheritType(FbxPropertyFlags::eAnimatable), FbxPropertyFlags::eInherit);
    EXPECT_TRUE(second->Weight.IsValueInherited());

    // Template changes reach every object that has not set its own.
    weightTemplate.ModifyFlag(FbxPropertyFlags::eUIHidden, true);
    // Neither object has a weight of its own yet, so both must read 42 instead of the
    // constructor's 100 without being touched themselves.
    weightTemplate.Set(42.0);
    EXPECT_TRUE(second->Weight.GetFlag(FbxPropertyFlags::eUIHidden));
    EXPECT_EQ(second->Weight.Get(), 42.0);
    EXPECT_EQ(first->Weight.Get(), 42.0);

    // Per flag: one modified flag no longer follows; the others still do.
    second->Weight.ModifyFlag(FbxPropertyFlags::eAnimatable, false);
    weightTemplate.ModifyFlag(FbxPropertyFlags::eHidden, true);
    // The object's own false now hides the template's true for eAnimatable, while eHidden, set on
    // the template a moment later, still comes through.
    EXPECT_FALSE(second->Weight.GetFlag(FbxPropertyFlags::eAnimatable));
    EXPECT_TRUE(second->Weight.GetFlag(FbxPropertyFlags::eHidden));
    EXPECT_TRUE(second->Weight.ModifiedFlag(FbxPropertyFlags::eAnimatable));
    EXPECT_EQ(second->Weight.GetFlagInheritType(FbxPropertyFlags::eAnimatable), FbxPropertyFlags::eOverride);
    EXPECT_TRUE(first->Weight.GetFlag(FbxPropertyFlags::eAnimatable));
    // Returning to eInherit discards the object's false, so the template's true shows again on the
    // next line.
    EXPECT_TRUE(second->Weight.SetFlagInheritType(FbxPropertyFlags::eAnimatable, FbxPropertyFlags::eInherit));
    EXPECT_TRUE(second->Weight.GetFlag(FbxPropertyFlags::eAnimatable));
    // eDeleted differs from inheriting: the template has eHidden set by now, yet the object must
    // read it as false.
    EXPECT_TRUE(second->Weight.SetFlagInheritType(FbxPropertyFlags::eHidden, FbxPropertyFlags::eDeleted));
    EXPECT_FALSE(second->Weight.GetFlag(FbxPropertyFlags::eHidden));
    EXPECT_EQ(second->Weight.GetFlagInheritType(FbxPropertyFlags::eHidden), FbxPropertyFlags::eDeleted);

    // Values: writing the shown value changes nothing; another value is own.
    EXPECT_TRUE(second->Weight.Set(42.0));
    // Set reports success although nothing was stored. If an equal write made a private copy, the
    // object would stop following the template and the later change to 43 would be lost on it.
    EXPECT_TRUE(second->Weight.IsValueInherited());
    second->Weight = 5.0;
    EXPECT_FALSE(second->Weight.IsValueInherited());
    // second now owns 5 and keeps it, while first still inherits and moves from 42 to 43.
    weightTemplate.Set(43.0);
    EXPECT_EQ(second->Weight.Get(), 5.0);
    EXPECT_EQ(first->Weight.Get(), 43.0);
    // Going back to inheriting drops the 5, and the template's current 43 is read, not the 42 that
    // was there when the object left.
    EXPECT_TRUE(second->Weight.SetValueInheritType(FbxPropertyFlags::eInherit));
    EXPECT_EQ(second->Weight.Get(), 43.0);

    // Compound members inherit the same way.
    EXPECT_EQ(second->SettingsOffset.GetHierarchicalName(), "Settings|Offset");
    EXPECT_EQ(second->SettingsOffset.Get(), FbxDouble3(1, 2, 3));
    EXPECT_EQ(second->FindPropertyHierarchical("Settings|Offset"), second->SettingsOffset);

    // Both weights resolve to the template's 43, so the comparison is between effective values,
    // wherever they are kept.
    EXPECT_TRUE(second->Weight.HasSameValueAs(first->Weight));
    EXPECT_FALSE(second->Weight.HasSameValueAs(second->Enabled));
    int walked = 0;
    // Visits Weight, Enabled, Settings and the nested Offset. The count of 4 shows that the walk
    // descends into compounds and that the root itself is not counted.
    for (FbxProperty p = second->RootProperty.FirstInTree(); p.IsValid(); p = p.NextInTree()) ++walked;
    EXPECT_EQ(walked, 4);

    // Dynamic properties have no template.
    FbxProperty user = FbxProperty::Create(second, FbxIntDT, "User");
    user.ModifyFlag(FbxPropertyFlags::eUserDefined, true);
    EXPECT_TRUE(user.GetFlag(FbxPropertyFlags::eUserDefined));
    // With no template behind it, a property created on one object has nothing to inherit from.
    // The same holds for the template property checked next.
    EXPECT_FALSE(user.IsValueInherited());
    EXPECT_FALSE(weightTemplate.IsValueInherited());
}

TEST_F(Properties, TreeNamesCreationAndDestruction) {
    FbxProperty compound = Make(FbxCompoundDT, "A");
    // Starts as true so that the next check proves Create wrote false into it.
    bool found = true;
    FbxProperty b = FbxProperty::Create(compound, FbxCompoundDT, "B", "", true, &found);
    EXPECT_FALSE(found);
    FbxProperty c = FbxProperty::Create(b, FbxDoubleDT, "C", "Label of C");
    EXPECT_EQ(c.GetHierarchicalName(), "A|B|C");
    // A root answers with the object's name, but that name is not a part of the paths below it: C
    // reads "A|B|C", without "owner".
    EXPECT_EQ(object->RootProperty.GetHierarchicalName(), "owner");
    EXPECT_EQ(c.GetLabel(), "Label of C");
    EXPECT_EQ(b.GetLabel(), "B");
    // An empty label falls back to the property's name by default. Passing false turns the
    // fallback off and shows what is really stored.
    EXPECT_EQ(b.GetLabel(false), "");
    EXPECT_EQ(c.GetParent(), b);
    EXPECT_EQ(c.GetFbxObject(), object);

    // With the existence check on, an existing child wins over the request: an integer is asked
    // for, but the compound already named B comes back with its type unchanged.
    FbxProperty again = FbxProperty::Create(compound, FbxIntDT, "B", "other", true, &found);
    EXPECT_TRUE(found);
    EXPECT_EQ(again, b);
    EXPECT_TRUE(again.GetPropertyDataType() == FbxCompoundDT);
    // A missing parent, whether an invalid property or a null object, yields an invalid property
    // instead of a crash.
    EXPECT_FALSE(FbxProperty::Create(FbxProperty(), FbxIntDT, "x").IsValid());
    EXPECT_FALSE(FbxProperty::Create(static_cast<FbxObject*>(nullptr), FbxIntDT, "x").IsValid());

    FbxObject* other = FbxObject::Create(manager, "other");
    // The connection gives the destruction below something to cut: once C is gone, other must no
    // longer count a property among its destinations.
    c.ConnectSrcObject(other);
    FbxProperty copy = c;
    // Removes B and, below it, C, but not A itself. Every handle to them turns invalid, including
    // the separate copy, because handles refer to the property and do not keep it alive.
    EXPECT_TRUE(compound.DestroyChildren());
    EXPECT_FALSE(copy.IsValid());
    EXPECT_FALSE(b.IsValid());
    EXPECT_EQ(other->GetDstPropertyCount(), 0);
    EXPECT_TRUE(compound.IsValid());
    // The root belongs to the object and refuses destruction. Url, declared by its class, refuses
    // too and stays valid.
    EXPECT_FALSE(object->RootProperty.Destroy());

    FbxDocumentInfo* info = FbxDocumentInfo::Create(manager, "info");
    EXPECT_FALSE(info->Url.Destroy());
    EXPECT_TRUE(info->Url.IsValid());
    // A value outliving its object names nothing.
    FbxObject* doomed = FbxObject::Create(manager, "doomed");
    FbxProperty orphan = FbxProperty::Create(doomed, FbxDoubleDT, "Left");
    doomed->Destroy();
    EXPECT_FALSE(orphan.IsValid());
    EXPECT_FALSE(orphan.Set(1.0));
    // The name of an invalid property is an empty string, not null, so callers may compare or
    // print it without a check.
    EXPECT_STREQ(orphan.GetName(), "");
    EXPECT_EQ(orphan.GetFbxObject(), nullptr);
    EXPECT_FALSE(orphan.ConnectSrcObject(other));

    // Invalid values compare equal to each other only.
    EXPECT_EQ(FbxProperty(), copy);
    // An invalid value must differ from a live one, or a comparison with FbxProperty() could not
    // be used to test for absence.
    EXPECT_NE(FbxProperty(), compound);
}

TEST_F(Properties, ValuesOfAGoneObjectNameNoLaterObject) {
    // Objects of a class lay out their properties alike, so a later object
    // has the gone one's properties at the same places: values kept from
    // the gone object must still name nothing, however many objects come
    // and go after it.
    FbxTestWidget* first = FbxTestWidget::Create(manager, "first");
    FbxTestWidget* doomed = FbxTestWidget::Create(manager, "doomed");
    // These are copies of the handles, held outside the object, so they outlive doomed. They cover
    // a property laid out by the class and the root; the next line adds one created on the object
    // alone.
    FbxProperty weight = doomed->Weight, root = doomed->RootProperty;
    FbxProperty added = FbxProperty::Create(doomed, FbxIntDT, "Added");
    // Gives doomed a value different from the default of 100 and from 0, so a stale read of any of
    // them can be told apart from the 0.0 expected below.
    doomed->Weight.Set(5.0);
    doomed->Destroy();
    // Many rounds of creating and destroying give the storage of the gone object many chances to
    // be taken again. The checks run on every 500th round, ten times in all, while a later object
    // is alive.
    for (int i = 0; i < 5000; ++i) {
        FbxTestWidget* later = FbxTestWidget::Create(manager, "later");
        // Repeats the name and type of the property added to doomed, so that the new one resembles
        // the one the kept handle referred to.
        FbxProperty::Create(later, FbxIntDT, "Added");
        if (i % 500 == 0) {
            EXPECT_FALSE(weight.IsValid());
            EXPECT_FALSE(root.IsValid());
            EXPECT_FALSE(added.IsValid());
            EXPECT_NE(weight, FbxProperty(later->Weight));
            EXPECT_EQ(weight.Get<FbxDouble>(), 0.0);
            EXPECT_FALSE(weight.Set(7.0));
            // The refused write of 7 must not land in the object that may now occupy the same
            // place, so its weight is still the class's 100.
            EXPECT_EQ(later->Weight.Get(), 100.0);
            EXPECT_EQ(root.GetSrcObjectCount(), 0);
            EXPECT_FALSE(root.ConnectSrcObject(first));
        }
        later->Destroy();
    }
    // Confirms that the refused connection left no trace on the other end either.
    EXPECT_EQ(first->GetDstObjectCount(), 0);
    EXPECT_EQ(first->Weight.Get(), 100.0);
}

// Values objects set on properties their class lays out, in any order: each object keeps its own through writes again,
// copies, a return to the class's value and a write after it, other
// objects of the class and the template are untouched, and objects go cleanly.
TEST_F(Properties, ValuesSetOnLaidOutPropertiesStayEachObjectsOwn) {
    // Never written to. It shows whether a write to a sibling has leaked into the class's shared
    // values.
    FbxNode* plain = FbxNode::Create(manager, "laid out");
    FbxNode* nodes[3];
    for (FbxNode*& node : nodes) node = FbxNode::Create(manager, "n");
    const FbxDouble3 translation(1, 2, 3), scaling(4, 5, 6), rotation(7, 8, 9);
    // Set late in the layout first, then earlier and between.
    for (int i = 0; i < 3; ++i) {
        const double k = i + 1;
        // Node i gets the base vector times i + 1, so equal values cannot hide a mix-up between
        // nodes. Node 0 stops after this one, node 1 adds the translation, and node 2 sets
        // everything.
        nodes[i]->GeometricScaling.Set(FbxDouble3(scaling[0] * k, scaling[1] * k, scaling[2] * k));
        if (i == 0) continue;
        nodes[i]->LclTranslation.Set(FbxDouble3(translation[0] * k, translation[1] * k, translation[2] * k));
        if (i == 1) continue;
        nodes[i]->Visibility.Set(0.25 * k);
        nodes[i]->RotationOrder.Set(eEulerZYX);
        // Reads the (2, 4, 6) that node 1 received in the previous round, so the nodes have to be
        // filled in index order.
        nodes[i]->LclRotation.CopyValue(nodes[1]->LclTranslation);
    }
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const double k = i + 1;
        // Defaults and own values are checked together: a property that a node skipped must still
        // read as the class's, such as a visibility of 1 beside node 2's 0.25 * 3 = 0.75.
        EXPECT_EQ(nodes[i]->GeometricScaling.Get(), FbxDouble3(scaling[0] * k, scaling[1] * k, scaling[2] * k));
        EXPECT_EQ(nodes[i]->LclTranslation.Get(),
                  i == 0 ? FbxDouble3(0, 0, 0) : FbxDouble3(translation[0] * k, translation[1] * k, translation[2] * k));
        EXPECT_EQ(nodes[i]->Visibility.Get(), i == 2 ? 0.75 : 1.0);
        EXPECT_EQ(nodes[i]->RotationOrder.Get(), i == 2 ? eEulerZYX : eEulerXYZ);
        EXPECT_EQ(nodes[i]->LclRotation.Get(), i == 2 ? FbxDouble3(2, 4, 6) : FbxDouble3(0, 0, 0));
    }
    // Written again in place, dropped back to the class's value, set anew.
    nodes[1]->LclTranslation.Set(rotation);
    EXPECT_EQ(nodes[1]->LclTranslation.Get(), rotation);
    // Dropping the own value must uncover the class's zero translation, not the (2, 4, 6) that was
    // overwritten earlier. The write after it then has to make an own value afresh.
    EXPECT_TRUE(nodes[1]->LclTranslation.SetValueInheritType(FbxPropertyFlags::eInherit));
    EXPECT_EQ(nodes[1]->LclTranslation.Get(), FbxDouble3(0, 0, 0));
    nodes[1]->LclTranslation.Set(scaling);
    EXPECT_EQ(nodes[1]->LclTranslation.Get(), scaling);
    EXPECT_EQ(nodes[2]->LclTranslation.Get(), FbxDouble3(3, 6, 9));
    nodes[2]->LclScaling.Set(translation);
    EXPECT_EQ(plain->LclScaling.Get(), FbxDouble3(1, 1, 1));
    EXPECT_EQ(plain->LclTranslation.Get(), FbxDouble3(0, 0, 0));
    EXPECT_EQ(plain->GeometricScaling.Get(), FbxDouble3(1, 1, 1));
    // The nodes go one at a time, with a survivor read after each, so that values released with
    // one node are seen not to take another's with them.
    nodes[0]->Destroy();
    EXPECT_EQ(nodes[2]->LclScaling.Get(), translation);
    nodes[2]->Destroy();
    EXPECT_EQ(nodes[1]->GeometricScaling.Get(), FbxDouble3(8, 10, 12));
}

TEST_F(Properties, ObjectConnectionsOfObjectsSharingTheirClassLayout) {
    // The first object of a class lays the class out; later ones share its
    // nodes, the root among them, and still keep connections of their own.
    FbxTestWidget* widgets[3];
    for (FbxTestWidget*& widget : widgets) widget = FbxTestWidget::Create(manager, "w");
    // Builds three links: widget 2 into widget 1, the plain object into widget 2, and widget 0
    // into the Weight property of widget 2. Each count below is then different from what a shared
    // connection list would give.
    widgets[1]->ConnectSrcObject(widgets[2]);
    widgets[2]->ConnectSrcObject(object);
    widgets[2]->Weight.ConnectSrcObject(widgets[0]);
    EXPECT_EQ(widgets[0]->GetSrcObjectCount(), 0);
    EXPECT_EQ(widgets[0]->GetDstObjectCount(), 0);
    // Widget 0 feeds a property, so it counts under destination properties and not under
    // destination objects.
    EXPECT_EQ(widgets[0]->GetDstPropertyCount(), 1);
    EXPECT_EQ(widgets[1]->GetSrcObject(0), widgets[2]);
    EXPECT_TRUE(widgets[2]->IsConnectedDstObject(widgets[1]));
    EXPECT_TRUE(widgets[2]->IsConnectedSrcObject(object));
    EXPECT_EQ(widgets[2]->Weight.GetSrcObject(0), widgets[0]);
    EXPECT_EQ(widgets[2]->GetSrcObjectCount(), 1);  // the property's source is not the object's
    // The root still reads as the class laid it out.
    EXPECT_EQ(widgets[2]->RootProperty.GetChildCount(), widgets[0]->RootProperty.GetChildCount());
    EXPECT_EQ(widgets[2]->FindProperty("Weight"), FbxProperty(widgets[2]->Weight));

    // The second attempt returns false because the link is already gone, and the object at the
    // other end must have lost its record as well.
    EXPECT_TRUE(widgets[2]->DisconnectSrcObject(object));
    EXPECT_FALSE(widgets[2]->DisconnectSrcObject(object));
    EXPECT_EQ(object->GetDstObjectCount(), 0);
    widgets[1]->DisconnectAllSrcObject();
    EXPECT_EQ(widgets[2]->GetDstObjectCount(), 0);
    // Links the two again so that destroying widget 2 has a connection to clear at widget 1,
    // besides the one from widget 0 into its Weight.
    widgets[1]->ConnectSrcObject(widgets[2]);
    widgets[2]->Destroy();
    EXPECT_EQ(widgets[1]->GetSrcObjectCount(), 0);
    EXPECT_EQ(widgets[0]->GetDstPropertyCount(), 0);
}

TEST_F(Properties, ReferencesTimesAndEvaluation) {
    FbxPropertyT<FbxReference> target = Make(FbxReferenceObjectDT, "Target");
    FbxObject* a = FbxObject::Create(manager, "a");
    FbxObject* b = FbxObject::Create(manager, "b");
    EXPECT_EQ(target.Get(), nullptr);
    EXPECT_TRUE(target.Set(a));
    // A reference is held as a source connection, and setting it replaces the old one. After a and
    // then b, one source remains, not two; setting null removes it.
    EXPECT_TRUE(target.Set(b));
    EXPECT_EQ(target.Get(), b);
    EXPECT_EQ(target.GetSrcObjectCount(), 1);
    EXPECT_TRUE(target.Set(nullptr));
    EXPECT_EQ(target.GetSrcObjectCount(), 0);

    FbxPropertyT<FbxTime> start = Make(FbxTimeDT, "Start");
    start.StaticInit(object, "Start", FbxTimeDT, FbxTime(141120000));
    EXPECT_EQ(start.Get().Get(), 141120000);
    // The qualified call reaches the base class's templated Get, which the typed handle's own Get
    // hides, and reads the time as a plain 64-bit count.
    EXPECT_EQ(start.FbxProperty::Get<FbxLongLong>(), 141120000);

    // Without an evaluator the value at any time is the property's own.
    FbxPropertyDouble weight = Make(FbxDoubleDT, "Weight");
    weight.Set(3.0);
    EXPECT_EQ(weight.EvaluateValue(FbxTime(5)), 3.0);
    // The evaluator is static, so it applies to all properties in the process. This one ignores
    // the property and returns the time itself, converted to the requested type: weight stores 3
    // but evaluates to 5 at time 5.
    FbxProperty::SetEvaluator([](const FbxProperty&, const FbxTime& pTime, bool, void* pValue, EFbxType pType) {
        const double atTime = static_cast<double>(pTime.Get());
        return FbxTypeCopy(pValue, pType, &atTime, eFbxDouble);
    });
    EXPECT_EQ(weight.EvaluateValue(FbxTime(5)), 5.0);
    // Must be taken out again, or properties in later tests would evaluate to their time.
    FbxProperty::SetEvaluator(nullptr);
}

TEST_F(Properties, OwnersMayRefuseReadsAndChanges) {
    FbxTestGuard* guard = FbxTestGuard::Create(manager, "guard");
    const int before = guard->mChanges;
    EXPECT_FALSE(guard->Locked.Set(5.0));
    EXPECT_EQ(guard->Locked.Get(), 1.0);
    EXPECT_TRUE(guard->Open.Set(5.0));
    EXPECT_TRUE(guard->Open.Set(5.0));  // unchanged: no notice
    // Three writes were tried: one refused, one real and one equal to the present value. The real
    // one alone adds to the count.
    EXPECT_EQ(guard->mChanges, before + 1);
    double read = -1.0;
    // A refused read returns false and leaves the caller's variable as it was, here -1. The typed
    // Get could not show this, as it returns the value itself.
    EXPECT_FALSE(guard->Secret.FbxProperty::Get(&read, eFbxDouble));
    EXPECT_EQ(read, -1.0);
}

TEST_F(Properties, BatchedLookUpsAnswerAsPlainOnes) {
    FbxProperty a = Make(FbxCompoundDT, "A");
    FbxProperty::Create(a, FbxIntDT, "x");
    // Batches nest, so it is opened twice and needs two ends. The look-ups between must give the
    // same answers as without a batch, even while children come and go.
    object->RootProperty.BeginPropertyBatch();
    object->RootProperty.BeginPropertyBatch();
    EXPECT_EQ(object->FindPropertyHierarchical("A|x").GetName(), std::string("x"));
    FbxProperty y = FbxProperty::Create(a, FbxIntDT, "y", "", false);
    FbxProperty y2 = FbxProperty::Create(a, FbxIntDT, "y", "", false);
    // Of two children with the same name, the first created is found. Once it is destroyed the
    // second must take its place, so an index holding one entry per name has to be corrected on
    // removal.
    EXPECT_EQ(a.FindChild("y"), y);
    EXPECT_TRUE(y.Destroy());
    EXPECT_EQ(a.FindChild("y"), y2);
    EXPECT_TRUE(y2.Destroy());
    EXPECT_FALSE(a.FindChild("y").IsValid());
    // Names are matched by case by default. Passing false ignores case, so "X" then finds "x".
    EXPECT_FALSE(a.FindChild("X").IsValid());
    EXPECT_TRUE(a.FindChild("X", false).IsValid());
    object->RootProperty.EndPropertyBatch();
    EXPECT_TRUE(object->FindPropertyHierarchical("A|x").IsValid());
    object->RootProperty.EndPropertyBatch();
    object->RootProperty.EndPropertyBatch();  // one too many: nothing happens
    EXPECT_TRUE(object->FindPropertyHierarchical("A|x").IsValid());
}

TEST_F(Properties, LimitsAndEnumerationItems) {
    FbxProperty choice = Make(FbxEnumDT, "Choice");
    EXPECT_EQ(choice.AddEnumValue("A"), 0);
    // Both calls return the index of the new item. Inserting B at 1 then moves C from 1 to 2,
    // giving A, B, C; removing index 0 moves B to the front.
    EXPECT_EQ(choice.AppendEnumItem("C"), 1);
    EXPECT_TRUE(choice.InsertEnumValue(1, "B"));
    EXPECT_EQ(choice.GetEnumCount(), 3);
    EXPECT_STREQ(choice.GetEnumValue(1), "B");
    // An index past the end gives an empty string, while adding an item to a property that is no
    // enumeration gives -1.
    EXPECT_STREQ(choice.GetEnumValue(5), "");
    EXPECT_TRUE(choice.RemoveEnumValue(0));
    EXPECT_STREQ(choice.GetEnumValue(0), "B");
    EXPECT_EQ(Make(FbxIntDT, "NotEnum").AddEnumValue("x"), -1);

    FbxProperty bounded = Make(FbxIntDT, "Bounded");
    EXPECT_FALSE(bounded.HasLowerLimit());
    // Lower and Min, like Upper and Max, are two names for the same limit: what is set under one
    // is found under the other. Limits read back as doubles even on an integer property.
    bounded.SetLowerLimit(-1);
    bounded.SetMaxLimit(10);
    EXPECT_TRUE(bounded.HasMinLimit());
    EXPECT_EQ(bounded.GetLowerLimit(), -1.0);
    EXPECT_EQ(bounded.GetUpperLimit(), 10.0);
}

// Checks the global types against the two names each carries, its own and the one used in files,
// plus its value code. Looking a type up by its own name must lead back to that same type.
TEST(DataTypes, GlobalsAsFilesNameThem) {
    struct Case {
        const FbxDataType& type;
        const char* name;
        const char* ioName;
        EFbxType code;
    };
    const Case cases[] = {
        {FbxBoolDT, "Bool", "bool", eFbxBool},
        {FbxIntDT, "Integer", "int", eFbxInt},
        {FbxDoubleDT, "Number", "double", eFbxDouble},
        {FbxDouble3DT, "Vector", "Vector3D", eFbxDouble3},
        {FbxColor3DT, "Color", "ColorRGB", eFbxDouble3},
        {FbxColor4DT, "ColorAndAlpha", "ColorRGBA", eFbxDouble4},
        // Types without a row of their own take the first row of their code.
        {FbxLocalTranslationDT, "Lcl Translation", "ColorRGB", eFbxDouble3},
        {FbxVisibilityDT, "Visibility", "double", eFbxDouble},
        {FbxVisibilityInheritanceDT, "Visibility Inheritance", "Visibility Inheritance", eFbxBool},
        {FbxUrlDT, "Url", "KString", eFbxString},
        {FbxTimeDT, "Time", "KTime", eFbxTime},
        {FbxTimeCodeDT, "TimeCode", "KTimeCode", eFbxDouble3},
        {FbxStringListDT, "stringlist", "stringlist", eFbxEnumM},
        {FbxReferenceObjectDT, "object", "object", eFbxReference},
        {FbxReferenceDT, "Reference", "ReferenceProperty", eFbxReference},
        {FbxCompoundDT, "Compound", "Compound", eFbxUndefined},
        {FbxUndefinedDT, "Undefined", "event", eFbxUndefined},
        {FbxDouble4x4DT, "Matrix", "matrix4x4", eFbxDouble4x4},
        {FbxTransformMatrixDT, "TransformMatrix", "matrix4x4", eFbxDouble4x4},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(c.type.GetName(), c.name);
        EXPECT_STREQ(c.type.GetNameForIO(), c.ioName) << c.name;
        EXPECT_EQ(c.type.ToEnum(), c.code) << c.name;
        EXPECT_EQ(FbxLookupDataType(c.name), c.type) << c.name;
    }
    // Collects addresses, so the count is of distinct global objects. The list macro applies
    // COLLECT to each type name, which is pasted between Fbx and DT.
    std::set<const FbxDataType*> all;
#define COLLECT(Name) all.insert(&Fbx##Name##DT);
    FBXKIT_DATA_TYPES(COLLECT)
#undef COLLECT
    EXPECT_EQ(all.size(), 113u);
    // Equal sizes mean that no two types share a name. Without this, looking up by name could not
    // return each of them.
    std::set<std::string> names;
    for (const FbxDataType* type : all) names.insert(type->GetName());
    EXPECT_EQ(names.size(), all.size());
}

TEST(DataTypes, DerivationEqualityAndLookUp) {
    // Derivation is a one-way relation: a colour is a vector, but a vector is not a colour.
    // Sharing a value code is not what counts.
    EXPECT_TRUE(FbxColor3DT.Is(FbxDouble3DT));
    EXPECT_TRUE(FbxLocalTranslationDT.Is(FbxDouble3DT));
    EXPECT_FALSE(FbxDouble3DT.Is(FbxColor3DT));
    EXPECT_FALSE(FbxColor3DT.Is(FbxColor4DT));
    EXPECT_TRUE(FbxActionDT.Is(FbxBoolDT));

    // A type built from the name and code of a global equals it, so equality does not depend on
    // being the same object.
    FbxDataType number("Number", eFbxDouble);
    EXPECT_EQ(number, FbxDoubleDT);
    // Derives from a colour, which itself derives from the vector, so Is must follow the whole
    // chain. The code and file name come from the parent, yet the new type stays distinct from it.
    FbxDataType mine("Mine", FbxColor3DT);
    EXPECT_TRUE(mine.Is(FbxDouble3DT));
    EXPECT_EQ(mine.ToEnum(), eFbxDouble3);
    EXPECT_STREQ(mine.GetNameForIO(), "ColorRGB");
    EXPECT_NE(mine, FbxColor3DT);
    FbxDataType copy = mine;
    EXPECT_EQ(copy, mine);

    EXPECT_FALSE(FbxDataType().Valid());
    EXPECT_STREQ(FbxDataType().GetNameForIO(), "unknown");
    EXPECT_FALSE(FbxDataType("x", static_cast<EFbxType>(99)).Valid());
    EXPECT_FALSE(FbxDataType("x", FbxDataType()).Valid());
    // An invalid type is not derived even from another invalid one, so a true result from Is
    // implies a valid type.
    EXPECT_FALSE(FbxDataType().Is(FbxDataType()));
    // Several types share one code, and this picks the plain one: eFbxDouble3 gives the vector,
    // not a colour or a translation.
    EXPECT_EQ(FbxDataTypeFromEnum(eFbxDouble3), FbxDouble3DT);
    EXPECT_EQ(FbxDataTypeFromEnum(eFbxEnumM), FbxStringListDT);
    EXPECT_FALSE(FbxDataTypeFromEnum(static_cast<EFbxType>(24)).Valid());

    // These are mostly the names used in files, and some are shared: ColorRGB also belongs to Lcl
    // Translation and matrix4x4 to TransformMatrix. The look-up must settle on the type that owns
    // the name, here Color and Matrix.
    const std::pair<const char*, const FbxDataType*> names[] = {
        {"Vector3D", &FbxDouble3DT}, {"KTimeCode", &FbxTimeCodeDT}, {"double", &FbxDoubleDT}, {"ColorRGB", &FbxColor3DT},
        {"matrix4x4", &FbxDouble4x4DT}, {"enum", &FbxEnumDT}};
    for (const auto& [name, type] : names) EXPECT_EQ(FbxLookupDataType(name), *type) << name;
    EXPECT_FALSE(FbxLookupDataType("Vectr").Valid());
    EXPECT_FALSE(FbxLookupDataType(nullptr).Valid());
    FbxManager* manager = FbxManager::Create();
    EXPECT_EQ(manager->LookupDataType("Lcl Rotation"), FbxLocalRotationDT);
    manager->Destroy();
}

TEST(DateTimes, TextForms) {
    FbxDateTime date;
    // The day comes first: "06/10" is the sixth of October. That is why "06/13" is refused below,
    // as there is no thirteenth month.
    EXPECT_TRUE(date.ParseText("06/10/2023 17:11:25.191"));
    EXPECT_EQ(date.mDay, 6);
    EXPECT_EQ(date.mMonth, 10);
    EXPECT_EQ(date.mMillisecond, 191);
    // Parsing is strict: empty text, a missing seconds part and a single trailing character each
    // make it fail, instead of yielding a partly filled date.
    for (const char* bad : {"", "06/13/2023 17:11:25.191", "06/10/2023 17:11", "06/10/2023 17:11:25.191x"})
        EXPECT_FALSE(FbxDateTime().ParseText(bad)) << bad;
    EXPECT_EQ(FbxDateTime().ToText(), "");
}

}  // namespace
