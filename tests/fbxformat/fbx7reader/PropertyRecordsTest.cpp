// "P" records of a "Properties70" block, read into the properties of the
// object that owns the block: every value-type code, the flag letters with
// their member digits, user properties with limits and enumeration items,
// and property templates of "Definitions".
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "kit/core/FbxCollection.h"
#include "kit/scene/FbxGlobalSettings.h"

namespace {

using readertest::EndBlockField;
using readertest::StartBlockField;
using readertest::StartP;

// The records go into the top-level global settings, which every scene has.
void WriteSettingsFile(const std::filesystem::path& pPath, const readertest::FileForm& pForm,
                       const std::function<void(FbxFieldContainer&)>& pRecords) {
    // The callback runs between opening and closing the two nested blocks, so it needs to write
    // whole records only: each StartP must be matched by a FinishField, or the EndBlockField calls
    // below would close the wrong level.
    readertest::WriteFbx(pPath, pForm, [&](FbxFieldContainer& c) {
        StartBlockField(c, "GlobalSettings");
        c.WriteIntField("Version", 1000);
        StartBlockField(c, "Properties70");
        pRecords(c);
        EndBlockField(c);
        EndBlockField(c);
    });
}

// A binary and a text file of version 7500, then a binary one of 7400. Tests whose outcome should
// hold for every encoding loop over all three; the others write kForms[0] alone.
const readertest::FileForm kForms[] = {{true, false, 7500}, {false, false, 7500}, {true, false, 7400}};

// Gives texts such as "binary 7500" for failure messages. The member it leaves out is false in all
// of kForms, so the three names still differ.
std::string FormName(const readertest::FileForm& pForm) {
    return std::string(pForm.mBinary ? "binary " : "ascii ") + std::to_string(pForm.mVersion);
}

// One record and its expected outcome. mPut writes only the values, between StartP and
// FinishField. mCode is the type the property must end up with, but mCheck may read the value
// through another code: "vEnum" has to be eFbxEnum and is read as eFbxInt.
struct ValueCase {
    const char* mName;
    const char* mType;
    EFbxType mCode;
    std::function<void(FbxFieldContainer&)> mPut;
    std::function<void(const FbxProperty&)> mCheck;
};

// T has to be the C++ type that belongs to pCode, because only the address and the code reach Get.
// The value starts zeroed, so a failed Get returns zero after it is reported. The check is an
// EXPECT because a fatal gtest assertion can't be used in a function that returns a value.
template <class T>
T ValueOf(const FbxProperty& pProperty, EFbxType pCode) {
    T value{};
    EXPECT_TRUE(pProperty.Get(&value, pCode)) << pProperty.GetName();
    return value;
}

// Writes one record per case into a single file, imports it, and looks each property up again by
// its name, once for every file form. A new type code needs just another entry in the table, with
// a name no other entry uses.
TEST(PropertyRecords, EveryValueTypeCodeReadsItsValues) {
    // The writing and the checking lambda of "vTime" both hold this by reference, so it has to
    // outlive the table. Comparing the raw Get() counts avoids any rounding through seconds.
    const FbxTime time = FbxTime::FromSecondDouble(2.5);
    const std::vector<ValueCase> cases = {
        {"vByte", "Byte", eFbxChar, [](auto& c) { c.PutByte(-5); },
         [](const FbxProperty& p) { EXPECT_EQ(ValueOf<int8_t>(p, eFbxChar), -5); }},
        {"vUByte", "UByte", eFbxUChar, [](auto& c) { c.PutUByte(200); },
         [](const FbxProperty& p) { EXPECT_EQ(ValueOf<uint8_t>(p, eFbxUChar), 200); }},
        {"vShort", "Short", eFbxShort, [](auto& c) { c.PutShort(-300); },
         [](const FbxProperty& p) { EXPECT_EQ(ValueOf<int16_t>(p, eFbxShort), -300); }},
        {"vUShort", "UShort", eFbxUShort, [](auto& c) { c.PutUShort(60000); },
         [](const FbxProperty& p) { EXPECT_EQ(ValueOf<uint16_t>(p, eFbxUShort), 60000); }},
        {"vUInt", "UInteger", eFbxUInt, [](auto& c) { c.PutUInt(4000000000u); },
         [](const FbxProperty& p) { EXPECT_EQ(ValueOf<uint32_t>(p, eFbxUInt), 4000000000u); }},
        {"vLong", "LongLong", eFbxLongLong, [](auto& c) { c.PutLong(-1234567890123LL); },
         [](const FbxProperty& p) { EXPECT_EQ(ValueOf<int64_t>(p, eFbxLongLong), -1234567890123LL); }},
        {"vULong", "ULongLong", eFbxULongLong, [](auto& c) { c.PutULong(1234567890123ULL); },
         [](const FbxProperty& p) { EXPECT_EQ(ValueOf<uint64_t>(p, eFbxULongLong), 1234567890123ULL); }},
        {"vHalf", "HalfFloat", eFbxHalfFloat, [](auto& c) { c.PutFloat(1.5f); },
         [](const FbxProperty& p) { EXPECT_EQ(p.Get<double>(), 1.5); }},
        {"vBool", "bool", eFbxBool, [](auto& c) { c.PutInt(1); },
         [](const FbxProperty& p) { EXPECT_TRUE(ValueOf<bool>(p, eFbxBool)); }},
        {"vInt", "int", eFbxInt, [](auto& c) { c.PutInt(-42); },
         [](const FbxProperty& p) { EXPECT_EQ(ValueOf<int>(p, eFbxInt), -42); }},
        {"vFloat", "float", eFbxFloat, [](auto& c) { c.PutFloat(2.25f); },
         [](const FbxProperty& p) { EXPECT_EQ(ValueOf<float>(p, eFbxFloat), 2.25f); }},
        {"vDouble", "double", eFbxDouble, [](auto& c) { c.PutDouble(3.125); },
         [](const FbxProperty& p) { EXPECT_EQ(ValueOf<double>(p, eFbxDouble), 3.125); }},
        {"vDouble2", "Vector2D", eFbxDouble2, [](auto& c) { c.PutDouble(1); c.PutDouble(2); },
         [](const FbxProperty& p) { const auto v = ValueOf<FbxDouble2>(p, eFbxDouble2); EXPECT_EQ(v[0], 1); EXPECT_EQ(v[1], 2); }},
        {"vDouble3", "Vector3D", eFbxDouble3, [](auto& c) { c.PutDouble(1); c.PutDouble(2); c.PutDouble(3); },
         [](const FbxProperty& p) { const auto v = ValueOf<FbxDouble3>(p, eFbxDouble3); EXPECT_EQ(v[2], 3); }},
        {"vDouble4", "Vector4D", eFbxDouble4, [](auto& c) { for (int i = 1; i <= 4; ++i) c.PutDouble(i); },
         [](const FbxProperty& p) { const auto v = ValueOf<FbxDouble4>(p, eFbxDouble4); EXPECT_EQ(v[3], 4); }},
        {"vMatrix", "matrix4x4", eFbxDouble4x4, [](auto& c) { for (int i = 0; i < 16; ++i) c.PutDouble(i); },
         [](const FbxProperty& p) {
             // Element i holds the value i, so a matrix read by columns instead of rows would show
             // at once: m[1] would be 4 and not 1.
             double m[16] = {};
             EXPECT_TRUE(p.Get(m, eFbxDouble4x4));
             for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], i);
         }},
        {"vEnum", "enum", eFbxEnum, [](auto& c) { c.PutInt(2); },
         [](const FbxProperty& p) { EXPECT_EQ(ValueOf<int>(p, eFbxInt), 2); }},
        {"vText", "KString", eFbxString, [](auto& c) { c.PutString("some text"); },
         [](const FbxProperty& p) { EXPECT_EQ(ValueOf<FbxString>(p, eFbxString), "some text"); }},
        {"vTime", "KTime", eFbxTime, [&](auto& c) { c.PutTime(time); },
         [&](const FbxProperty& p) { EXPECT_EQ(ValueOf<FbxTime>(p, eFbxTime).Get(), time.Get()); }},
        {"vObject", "object", eFbxReference, [](auto&) {},
         [](const FbxProperty& p) { EXPECT_EQ(p.GetSrcObjectCount(), 0); }},
        {"vBlob", "Blob", eFbxBlob,
         [](auto& c) {
             // The total length comes first, as a value of the record, and the bytes follow in a
             // nested block. The two pieces make 6 bytes against a stated 5, so the pieces must be
             // joined and the final "!" dropped, which leaves "hello".
             c.PutInt(5);
             c.StartBlock();
             c.StartField("BinaryData");
             c.PutRawBytes("hel", 3);
             c.PutRawBytes("lo!", 3);
             c.FinishField();
             c.FinishBlock();
         },
         [](const FbxProperty& p) {
             const auto blob = ValueOf<FbxBlob>(p, eFbxBlob);
             ASSERT_EQ(blob.Size(), 5) << "cut at the stated total";
             EXPECT_EQ(std::memcmp(blob.Access(), "hello", 5), 0);
         }},
        // Some writers put a piece of a text file's binary value as plain text.
        {"vBlobText", "Blob", eFbxBlob,
         [](auto& c) {
             // Here the total equals the text's three characters, so neither a terminating null
             // nor any quoting may count towards the blob.
             c.PutInt(3);
             c.StartBlock();
             c.WriteStringField("BinaryData", "Yes");
             c.FinishBlock();
         },
         [](const FbxProperty& p) {
             const auto blob = ValueOf<FbxBlob>(p, eFbxBlob);
             ASSERT_EQ(blob.Size(), 3);
             EXPECT_EQ(std::memcmp(blob.Access(), "Yes", 3), 0);
         }},
        {"vDistance", "Distance", eFbxDistance, [](auto& c) { c.PutFloat(2.5f); c.PutString("m"); },
         [](const FbxProperty& p) {
             // The record holds two values of different kinds, the number and then its unit. 2.5
             // is exact in binary, so the float can be compared without a tolerance.
             const auto d = ValueOf<FbxDistance>(p, eFbxDistance);
             EXPECT_EQ(d.Value(), 2.5f);
             EXPECT_STREQ(d.UnitName(), "m");
         }},
        {"vDate", "DateTime", eFbxDateTime, [](auto& c) { c.PutString("01/02/2003 04:05:06.007"); },
         [](const FbxProperty& p) {
             // The text puts the day before the month. With 01 and 02 the two differ, so reading
             // them in the other order would give day 2 and month 1 and fail here.
             const auto d = ValueOf<FbxDateTime>(p, eFbxDateTime);
             EXPECT_EQ(d.mDay, 1);
             EXPECT_EQ(d.mMonth, 2);
             EXPECT_EQ(d.mYear, 2003);
             EXPECT_EQ(d.mMillisecond, 7);
         }},
        {"vChoices", "stringlist", eFbxEnumM, [](auto& c) { c.PutInt(1); },
         [](const FbxProperty& p) { EXPECT_EQ(ValueOf<int>(p, eFbxInt), 1); }},
    };
    for (const auto& form : kForms) {
        const auto path = readertest::TempDir() / "value-codes.fbx";
        WriteSettingsFile(path, form, [&](FbxFieldContainer& c) {
            for (const ValueCase& v : cases) {
                // The label and the flags are left empty, so the type text alone has to decide the
                // type. "vObject" then puts no value at all, and its record must still create a
                // property.
                StartP(c, v.mName, v.mType, "", "");
                v.mPut(c);
                c.FinishField();
            }
        });
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        const auto result = session.Import(path, scene);
        // The result is kept in a variable so that a failed import can show its status text along
        // with the file form.
        ASSERT_TRUE(result.mImported) << FormName(form) << ": " << result.mStatus.GetErrorString();
        const FbxGlobalSettings& settings = scene->GetGlobalSettings();
        for (const ValueCase& v : cases) {
            SCOPED_TRACE(FormName(form) + " " + v.mName);
            const FbxProperty p = settings.FindProperty(v.mName);
            ASSERT_TRUE(p.IsValid());
            EXPECT_EQ(p.GetPropertyDataType().ToEnum(), v.mCode);
            // The flag separates properties made during the read from those the class already has.
            // The flag test below checks the opposite case with UpAxis.
            EXPECT_TRUE(p.GetFlag(FbxPropertyFlags::eImported)) << "a property the read created is marked";
            v.mCheck(p);
        }
    }
}

// Each case becomes an int property whose flags must come from its letters alone. A last record
// aims at a property the settings class already declares, to show that such a property is reused
// and its flags are overwritten.
TEST(PropertyRecords, FlagLettersAndMemberDigits) {
    struct FlagCase {
        const char* mName;
        const char* mFlags;
        uint32_t mExpected;  // of the flags below
    };
    // The lock and mute flags have one bit for each of four members. They are written below as a
    // four-bit group shifted by 7 for locks and by 11 for mutes.
    constexpr uint32_t kA = FbxPropertyFlags::eAnimatable, kAnimated = FbxPropertyFlags::eAnimated,
                       kU = FbxPropertyFlags::eUserDefined, kH = FbxPropertyFlags::eHidden;
    // A digit after L or M is hexadecimal and picks members: "L3" gives 3 << 7 = 0x180 and "Lc"
    // gives 12 << 7 = 0x600. No digit, or 0, means all four. Case matters: in "AL9Ma" the capital
    // A is the animatable letter, while the small a is the digit 10 for the mutes, giving 10 << 11
    // = 0x5000.
    const FlagCase cases[] = {
        {"none", "", 0},
        {"all", "A+UH", kA | kAnimated | kU | kH},
        {"anyOrder", "HUA", kA | kU | kH},
        {"lockAll", "L", 0xFu << 7},
        {"lock3", "L3", 3u << 7},
        {"lockC", "Lc", 12u << 7},
        {"lock0", "L0", 0xFu << 7},
        {"lockF", "Lf", 0xFu << 7},
        {"mute5", "M5", 5u << 11},
        {"muteE", "Me", 14u << 11},
        {"both", "AL9Ma", kA | (9u << 7) | (10u << 11)},
    };
    // Limits the comparison to the flags the letters can set here. Without the mask, eImported,
    // which the read sets on created properties, would make even the "none" case differ from 0.
    constexpr uint32_t kChecked = kA | kAnimated | kU | kH | (0xFu << 7) | (0xFu << 11);
    const auto path = readertest::TempDir() / "flags.fbx";
    WriteSettingsFile(path, kForms[0], [&](FbxFieldContainer& c) {
        for (const FlagCase& f : cases) {
            StartP(c, f.mName, "int", "Integer", f.mFlags);
            c.PutInt(1);
            c.FinishField();
        }
        // A class property: the record's flags replace the class's.
        StartP(c, "UpAxis", "int", "Integer", "AL");
        c.PutInt(2);
        c.FinishField();
    });
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    ASSERT_TRUE(session.Import(path, scene).mImported);
    const FbxGlobalSettings& settings = scene->GetGlobalSettings();
    for (const FlagCase& f : cases) {
        const FbxProperty p = settings.FindProperty(f.mName);
        ASSERT_TRUE(p.IsValid()) << f.mName;
        EXPECT_EQ(static_cast<uint32_t>(p.GetFlags()) & kChecked, f.mExpected) << f.mName << " \"" << f.mFlags << "\"";
    }
    EXPECT_EQ(settings.UpAxis.Get(), 2);
    // "AL" has no digit after the L, so the animatable flag and all four lock bits, 0xF << 7 =
    // 0x780, must be set.
    EXPECT_TRUE(settings.UpAxis.GetFlag(FbxPropertyFlags::eAnimatable));
    EXPECT_EQ(static_cast<uint32_t>(settings.UpAxis.GetFlags()) & (0xFu << 7), 0xFu << 7);
    EXPECT_FALSE(settings.UpAxis.GetFlag(FbxPropertyFlags::eImported)) << "found, not created";
}

// Covers the values that follow the first one in a record: a lower and an upper limit for numbers,
// an item list for enumerations. The checks compare every value as a double, so a single table
// serves int, double and bool properties.
TEST(PropertyRecords, UserPropertiesCarryLimitsAndEnumerationItems) {
    for (const auto& form : kForms) {
        const auto path = readertest::TempDir() / "user.fbx";
        WriteSettingsFile(path, form, [&](FbxFieldContainer& c) {
            StartP(c, "limited", "int", "Integer", "AU");
            // The order is value, lower limit, upper limit: 5 within 1 to 9. The commas only keep
            // the three writes on one line, and they run from left to right.
            c.PutInt(5), c.PutInt(1), c.PutInt(9);
            c.FinishField();
            StartP(c, "limitedDouble", "Number", "", "AU");
            c.PutDouble(0.5), c.PutDouble(-1.5), c.PutDouble(1.5);
            c.FinishField();
            StartP(c, "limitedBool", "bool", "", "U");
            // The value is written as an int but the limits as doubles, so the reader has to take
            // the limits of a bool apart from the value's own kind.
            c.PutInt(1), c.PutDouble(0), c.PutDouble(1);
            c.FinishField();
            // A record that ends with its value states no limits.
            StartP(c, "unlimited", "int", "Integer", "U");
            c.PutInt(5);
            c.FinishField();
            StartP(c, "choice", "enum", "", "U");
            // The index comes before the items it refers to. Skipping the empty item gives red 0,
            // green 1 and blue 2, so index 1 means "green"; if the empty item counted, it would
            // take index 1 itself.
            c.PutInt(1), c.PutString("red~~green~blue");
            c.FinishField();
            StartP(c, "noChoice", "enum", "", "U");
            c.PutInt(0), c.PutString("");
            c.FinishField();
            // Limits of a property that is not user-defined are not read.
            StartP(c, "plain", "int", "Integer", "A");
            c.PutInt(3), c.PutInt(1), c.PutInt(2);
            c.FinishField();
        });
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        ASSERT_TRUE(session.Import(path, scene).mImported) << FormName(form);
        const FbxGlobalSettings& s = scene->GetGlobalSettings();
        SCOPED_TRACE(FormName(form));
        // mLower and mUpper are compared only when mHasLimits is true, so the zeros in the other
        // rows are mere filling.
        struct LimitCase {
            const char* mName;
            bool mHasLimits;
            double mLower, mUpper, mValue;
        };
        const LimitCase limits[] = {
            {"limited", true, 1, 9, 5},   {"limitedDouble", true, -1.5, 1.5, 0.5}, {"limitedBool", true, 0, 1, 1},
            {"unlimited", false, 0, 0, 5}, {"plain", false, 0, 0, 3},
        };
        for (const LimitCase& l : limits) {
            const FbxProperty p = s.FindProperty(l.mName);
            ASSERT_TRUE(p.IsValid()) << l.mName;
            EXPECT_EQ(p.Get<double>(), l.mValue) << l.mName;
            EXPECT_EQ(p.HasLowerLimit(), l.mHasLimits) << l.mName;
            EXPECT_EQ(p.HasUpperLimit(), l.mHasLimits) << l.mName;
            if (l.mHasLimits) {
                EXPECT_EQ(p.GetLowerLimit(), l.mLower) << l.mName;
                EXPECT_EQ(p.GetUpperLimit(), l.mUpper) << l.mName;
            }
        }
        const FbxProperty choice = s.FindProperty("choice");
        ASSERT_EQ(choice.GetEnumCount(), 3) << "an empty item between two \"~\" is none";
        EXPECT_STREQ(choice.GetEnumValue(0), "red");
        EXPECT_STREQ(choice.GetEnumValue(1), "green");
        EXPECT_STREQ(choice.GetEnumValue(2), "blue");
        EXPECT_EQ(ValueOf<int>(choice, eFbxInt), 1) << "the index read before the items";
        EXPECT_EQ(s.FindProperty("noChoice").GetEnumCount(), 0);
    }
}

// Each record tries one rule on whether a property is created and how many values it takes. The
// import must succeed even though some records create nothing, and the records after those must
// still be read.
TEST(PropertyRecords, NamesTypesAndPathsDecideWhatIsCreated) {
    const auto path = readertest::TempDir() / "paths.fbx";
    WriteSettingsFile(path, kForms[0], [&](FbxFieldContainer& c) {
        // A compound has no value of its own. Its record has to precede "group|child", because a
        // path only attaches to a parent that exists; "nowhere|child" has no such record, so
        // neither the child nor a "nowhere" is created.
        StartP(c, "group", "Compound", "", "U");
        c.FinishField();
        StartP(c, "group|child", "double", "Number", "U");
        c.PutDouble(7);
        c.FinishField();
        StartP(c, "nowhere|child", "double", "Number", "U");
        c.PutDouble(8);
        c.FinishField();
        // Neither the type text nor the label names a type, so the record is passed over together
        // with its value. "afterMisspelt" then proves that reading picks up at the next record.
        StartP(c, "misspelt", "Dubble", "", "U");
        c.PutDouble(9);
        c.FinishField();
        StartP(c, "afterMisspelt", "double", "Number", "U");
        c.PutDouble(10);
        c.FinishField();
        // The property's own type decides how many values are read.
        StartP(c, "AmbientColor", "double", "Number", "");
        // AmbientColor is a class property of three doubles. Going by the record's "double" would
        // read 0.25 and stop, and the check for 0.75 in the third place would fail.
        c.PutDouble(0.25), c.PutDouble(0.5), c.PutDouble(0.75);
        c.FinishField();
        StartP(c, "code", "KTimeCode", "", "U");
        // This type text stands for a type of three doubles, so all three values are taken; the
        // check on the middle one expects 2.
        c.PutDouble(1), c.PutDouble(2), c.PutDouble(3);
        c.FinishField();
        StartP(c, "vec", "Vector3D", "", "U");
        c.PutDouble(4), c.PutDouble(5), c.PutDouble(6);
        c.FinishField();
        StartP(c, "happened", "event", "", "U");
        // An event carries no value, yet its property must exist after the read.
        c.FinishField();
        // A label names the type before the type text does.
        StartP(c, "labelled", "Unknown Type", "Number", "U");
        c.PutDouble(11);
        c.FinishField();
        // Too few values read as zero.
        StartP(c, "short", "Vector3D", "", "U");
        // The single value fills the first component, and the missing two give (1, 0, 0) rather
        // than a failed read or leftovers from an earlier record.
        c.PutDouble(1);
        c.FinishField();
    });
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    ASSERT_TRUE(session.Import(path, scene).mImported);
    const FbxGlobalSettings& s = scene->GetGlobalSettings();
    const FbxProperty child = s.FindPropertyHierarchical("group|child");
    ASSERT_TRUE(child.IsValid());
    // GetParent shows that the child was really attached below "group", not created at the top
    // with the whole path as its name.
    EXPECT_EQ(child.GetParent().GetName(), std::string("group"));
    EXPECT_EQ(child.Get<double>(), 7);
    EXPECT_FALSE(s.FindProperty("nowhere").IsValid());
    EXPECT_FALSE(s.FindPropertyHierarchical("nowhere|child").IsValid());
    EXPECT_FALSE(s.FindProperty("misspelt").IsValid());
    EXPECT_EQ(s.FindProperty("afterMisspelt").Get<double>(), 10);
    const FbxDouble3 ambient = s.AmbientColor.Get();
    EXPECT_EQ(ambient[0], 0.25);
    EXPECT_EQ(ambient[2], 0.75);
    EXPECT_EQ(s.FindProperty("code").GetPropertyDataType().ToEnum(), eFbxDouble3);
    EXPECT_EQ(ValueOf<FbxDouble3>(s.FindProperty("code"), eFbxDouble3)[1], 2);
    EXPECT_EQ(ValueOf<FbxDouble3>(s.FindProperty("vec"), eFbxDouble3)[2], 6);
    EXPECT_TRUE(s.FindProperty("happened").IsValid());
    EXPECT_EQ(s.FindProperty("labelled").Get<double>(), 11);
    const FbxDouble3 shortValue = ValueOf<FbxDouble3>(s.FindProperty("short"), eFbxDouble3);
    EXPECT_EQ(shortValue[0], 1);
    EXPECT_EQ(shortValue[1], 0);
    EXPECT_EQ(shortValue[2], 0);
}

// Type texts and labels come again and again in a file, in every mix: each
// record still gets the type its own texts name, whatever came before it.
TEST(PropertyRecords, RepeatedTypeTextsAndLabelsNameTheirTypesEachTime) {
    // mValues is how many values the type takes, so that putValues writes a full record for it.
    struct TypeCase {
        const char* mType;
        EFbxType mCode;
        int mValues;
    };
    const TypeCase types[] = {{"double", eFbxDouble, 1}, {"Vector3D", eFbxDouble3, 3}, {"bool", eFbxBool, 1},
                              {"int", eFbxInt, 1},       {"ColorRGB", eFbxDouble3, 3}, {"KString", eFbxString, 1}};
    // Labels that name no type, of many lengths and letters, then one that
    // does and takes over the type text.
    std::vector<std::string> labels;
    // Builds "aA", "bbA", "cccB" and so on, 2 to 14 characters long. Labels 26 apart have the same
    // length and leading letters and differ only in the last one, such as "aA" and "aN", so a
    // lookup that ignores the end of a text would mix them up.
    for (int i = 0; i < 48; ++i) labels.push_back(std::string(size_t(1 + i % 13), char('a' + i % 26)) + char('A' + i / 2));
    labels.push_back("");
    const auto putValues = [](FbxFieldContainer& c, const TypeCase& pType) {
        for (int v = 0; v < pType.mValues; ++v) {
            if (pType.mCode == eFbxString) c.PutString("text");
            else if (pType.mCode == eFbxBool || pType.mCode == eFbxInt) c.PutInt(1);
            else c.PutDouble(0.5);
        }
    };
    // Gives names such as "t1l12r0". The letters between the numbers keep every combination
    // distinct, so no record lands on a property that another one created.
    const auto name = [](size_t pType, size_t pLabel, int pRound) {
        return "t" + std::to_string(pType) + "l" + std::to_string(pLabel) + "r" + std::to_string(pRound);
    };
    for (const readertest::FileForm& form : kForms) {
        SCOPED_TRACE(FormName(form));
        const auto path = readertest::TempDir() / "typeTexts.fbx";
        WriteSettingsFile(path, form, [&](FbxFieldContainer& c) {
            for (int round = 0; round < 2; ++round)
                for (size_t l = 0; l < labels.size(); ++l)
                    for (size_t t = 0; t < std::size(types); ++t) {
                        // The type changes fastest, so neighbouring records share a label but not
                        // a type text, and the second round repeats each pair: 2 * 49 * 6 = 588
                        // records. The temporary name lives until the call ends, which is long
                        // enough for its c_str().
                        StartP(c, name(t, l, round).c_str(), types[t].mType, labels[l].c_str(), "U");
                        putValues(c, types[t]);
                        c.FinishField();
                    }
            // A label that names a type wins over a type text met before.
            StartP(c, "labelled", "Vector3D", "Number", "U");
            c.PutDouble(0.5);
            c.FinishField();
            // Both texts differ from known ones by a single trailing character. They must match as
            // a whole, so neither names a type and no property is made.
            StartP(c, "unnamed", "double~", "Number~", "U");
            c.PutDouble(0.5);
            c.FinishField();
        });
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        ASSERT_TRUE(session.Import(path, scene).mImported);
        const FbxGlobalSettings& s = scene->GetGlobalSettings();
        for (int round = 0; round < 2; ++round)
            for (size_t l = 0; l < labels.size(); ++l)
                for (size_t t = 0; t < std::size(types); ++t) {
                    const FbxProperty p = s.FindProperty(name(t, l, round).c_str());
                    ASSERT_TRUE(p.IsValid()) << name(t, l, round) << " label \"" << labels[l] << "\"";
                    EXPECT_EQ(p.GetPropertyDataType().ToEnum(), types[t].mCode) << name(t, l, round);
                }
        EXPECT_EQ(s.FindProperty("labelled").GetPropertyDataType().ToEnum(), eFbxDouble);
        EXPECT_EQ(s.FindProperty("labelled").Get<double>(), 0.5);
        EXPECT_FALSE(s.FindProperty("unnamed").IsValid());
    }
}

// Objects of a plain class with a property template in "Definitions".
void WriteTemplatedObjects(const std::filesystem::path& pPath) {
    readertest::WriteFbx(pPath, kForms[0], [&](FbxFieldContainer& c) {
        StartBlockField(c, "Definitions");
        c.WriteIntField("Version", 100);
        c.StartField("ObjectType");
        c.PutString("Collection");
        c.StartBlock();
        c.WriteIntField("Count", 2);
        // Two templates for the same class, alike except for this value. Seeing 11 and not 99 on
        // the objects tells which one was applied.
        for (int value : {11, 99}) {
            c.StartField("PropertyTemplate");
            c.PutString("FbxCollection");
            c.StartBlock();
            StartBlockField(c, "Properties70");
            StartP(c, "fromTemplate", "int", "Integer", "U");
            c.PutInt(value);
            c.FinishField();
            // Hidden here but not in the object's own record, so the test can tell replaced flags
            // from merged ones.
            StartP(c, "overridden", "int", "Integer", "UH");
            c.PutInt(3);
            c.FinishField();
            EndBlockField(c);
            c.FinishBlock();
            c.FinishField();
        }
        c.FinishBlock();
        c.FinishField();
        EndBlockField(c);

        StartBlockField(c, "Objects");
        // The text after "::" is the name the objects are later found by. Only the first writes a
        // record of its own; the second has an empty property block, so whatever it holds must
        // come from the template.
        for (const auto& [id, name, overridden] :
             {std::tuple{100, "Collection::First", true}, std::tuple{101, "Collection::Second", false}}) {
            c.StartField("Collection");
            c.PutLong(id);
            c.PutString(name);
            c.PutString("FbxCollection");
            c.StartBlock();
            StartBlockField(c, "Properties70");
            if (overridden) {
                StartP(c, "overridden", "int", "Integer", "U");
                c.PutInt(4);
                c.FinishField();
            }
            EndBlockField(c);
            c.FinishBlock();
            c.FinishField();
        }
        EndBlockField(c);
    });
}

// Compares an object that overrides a template property with one that doesn't. Both must have
// "fromTemplate", while "overridden" is 4 and visible on the first, 3 and hidden on the second.
TEST(PropertyRecords, TemplatesAreAppliedAndOverridden) {
    const auto path = readertest::TempDir() / "templates.fbx";
    WriteTemplatedObjects(path);
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    ASSERT_TRUE(session.Import(path, scene).mImported);
    FbxObject* first = scene->FindSrcObject("First");
    FbxObject* second = scene->FindSrcObject("Second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->FindProperty("fromTemplate").Get<int>(), 11) << "the first template of a class holds";
    EXPECT_EQ(second->FindProperty("fromTemplate").Get<int>(), 11);
    EXPECT_EQ(first->FindProperty("overridden").Get<int>(), 4) << "the object's own record wins";
    EXPECT_EQ(second->FindProperty("overridden").Get<int>(), 3);
    EXPECT_TRUE(second->FindProperty("overridden").GetFlag(FbxPropertyFlags::eHidden));
    EXPECT_FALSE(first->FindProperty("overridden").GetFlag(FbxPropertyFlags::eHidden)) << "the record's flags replace";
    // Goes through everything connected to the scene, since an object that holds template values
    // during the read would otherwise turn up as content of the file.
    for (int i = 0; i < scene->GetSrcObjectCount(); ++i)
        EXPECT_EQ(std::string(scene->GetSrcObject(i)->GetName()).find("_TemplateObject"), std::string::npos)
            << "templates never join the scene";
}

}  // namespace
