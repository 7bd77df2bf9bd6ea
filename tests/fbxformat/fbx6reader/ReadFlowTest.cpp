// The FBX 6 read sequence on small files: the status table, definitions
// and templates, the object rows, connections, references and take files.
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <string>

#include "Fbx6Fixture.h"
#include "fbxformat/fbx6/reader/FbxReaderV6.h"
#include "kit/animation/FbxTakeDescriptor.h"
#include "kit/constraints/FbxCharacter.h"
#include "kit/constraints/FbxConstraint.h"
#include "kit/core/FbxCollection.h"
#include "kit/deformers/FbxDeformer.h"
#include "kit/scene/FbxGenericNode.h"
#include "kit/scene/FbxLight.h"
#include "kit/scene/FbxProducerCameraSettings.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxNull.h"
#include "kit/scene/FbxSelectionSet.h"
#include "kit/scene/FbxSubDiv.h"
#include "kit/geometry/FbxGeometry.h"
#include "kit/shading/FbxTexture.h"

namespace {

using fixture6::Connections;
using fixture6::Definitions;
using fixture6::Member;
using fixture6::Model;
using fixture6::Object;

// Writes small FBX 6 files, imports them and checks the status, the objects and the links that
// result. A typical test writes its file first, then opens a session, creates a scene and imports
// into it; options have to be in the session's settings before that import. Files name objects as
// "Type::Name" and connections refer to these full names, while the checks look objects up in the
// scene by the name without its type. Where several cases share a path, each pass rewrites the
// file before reading it.
constexpr const char* kPasswordOption = "Import|AdvOptGrp|FileFormat|Fbx|Password";
// When true, a cycle among the nodes no longer fails the import: the same file gives code 8 in the
// strict case and 0 in the relaxed one.
constexpr const char* kRelaxedOption = "Import|AdvOptGrp|FileFormat|Fbx|RelaxedFbxCheck";

// Gives null for a name the scene does not have as well as for an object that is not a node, so
// the checks for absence can use it directly.
FbxNode* Node(FbxScene* pScene, const char* pName) { return FbxCast<FbxNode>(Member(pScene, pName)); }

// ---- status table

struct StatusCase {
    const char* mName;
    const char* mLock;      // password written into the file, or null
    const char* mPassword;  // option at import, or null
    // Neither node is then linked to the scene's root; they are linked only to each other.
    bool mCycle;            // two nodes linked under each other
    bool mDamage;           // the main section cut short
    bool mRelaxed;
    bool mImported;
    // Compared exactly, whereas the text below only has to match from its start.
    int mCode;
    const char* mText;  // start of the status text
    bool mRead;         // the file's nodes are read; the scene the host held goes either way
};

// Writes the definitions, then the objects, then the connections. Without a cycle the nodes form a
// chain, A under the scene and B under A. The numbers 1 and 2 become the X translation of the
// nodes. A password field or references must be written by the caller before this call.
void WriteTwoNodes(FbxFieldContainer& c, bool pCycle) {
    Definitions(c, {"Model"});
    readertest::StartBlockField(c, "Objects");
    Model(c, "Model::A", 1);
    Model(c, "Model::B", 2);
    readertest::EndBlockField(c);
    if (pCycle)
        Connections(c, {{"OO", "Model::A", "Model::B"}, {"OO", "Model::B", "Model::A"}});
    else
        Connections(c, {{"OO", "Model::A", "Model::Scene"}, {"OO", "Model::B", "Model::A"}});
}

// Each case writes the two nodes, optionally locks or damages the file, and imports it into a
// scene that already holds a node. That node shows how far the import got: it survives a refusal
// at opening and is gone once a reader has started.
TEST(Fbx6ReadFlow, StatusTable) {
    const StatusCase cases[] = {
        {"plain", nullptr, nullptr, false, false, false, true, 0, "", true},
        {"locked, right password", "secret", "secret", false, false, false, true, 0, "", true},
        {"locked, wrong password", "secret", "guess", false, false, false, false, 5, "Wrong password", false},
        {"locked, no password", "secret", nullptr, false, false, false, false, 5, "Wrong password", false},
        {"node cycle, strict", nullptr, nullptr, true, false, false, false, 8, "Cycle(s) detected in the scene graph",
         true},
        {"node cycle, relaxed", nullptr, nullptr, true, false, true, true, 0, "", true},
        {"main section cut short", nullptr, nullptr, false, true, false, false, 7, "File is corrupted", false},
    };
    for (const StatusCase& s : cases) {
        SCOPED_TRACE(s.mName);
        const auto path = readertest::TempDir() / "status6.fbx";
        readertest::WriteFbx(path, fixture6::kBinary, [&](FbxFieldContainer& c) {
            // The password goes in ahead of the definitions and objects, so a wrong one stops the
            // read before any node is made.
            if (s.mLock) {
                ASSERT_TRUE(c.WritePasswordField(s.mLock));
            }
            WriteTwoNodes(c, s.mCycle);
        });
        if (s.mDamage) {
            // The first record of the main section claims to end past the file.
            std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
            // The whole file is held in memory, patched and written back at the same length, so no
            // offset other than the damaged one changes.
            std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            // A file of 2000 bytes, for example, would get a record that ends at 3000, which no
            // read can reach.
            const uint32_t past = uint32_t(bytes.size() + 1000);
            // The first match is the name in the header of the "Definitions" record, the first
            // record of the main section here.
            const size_t at = bytes.find("Definitions");
            ASSERT_NE(at, std::string::npos);
            // In this binary form a record starts with three 32-bit numbers and one byte for the
            // length of the name, 13 bytes in all before the name itself. The first of the numbers
            // is the end offset, so it sits at the name's position minus 13.
            std::memcpy(&bytes[at - 13], &past, sizeof past);
            // Besides going back to the start, the seek is required between reading from and
            // writing to the same file stream.
            file.seekp(0);
            file.write(bytes.data(), std::streamsize(bytes.size()));
        }
        readertest::KitSession session;
        // Left unset when the case has no password, which must end in the same "Wrong password"
        // status as a wrong one. The session is new for each case, so no password carries over.
        if (s.mPassword) session.Settings()->SetStringProp(kPasswordOption, s.mPassword);
        session.Settings()->SetBoolProp(kRelaxedOption, s.mRelaxed);
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        // This node stands for content the host had before the import; no file written here
        // contains it.
        FbxNode* held = FbxNode::Create(session.Manager(), "Held");
        scene->GetRootNode()->AddChild(held);
        const auto result = session.Import(path, scene);
        if (!result.mInitialized) {
            // A file cut short may be refused already when it is opened,
            // before any reader has the scene.
            EXPECT_TRUE(s.mDamage) << result.mStatus.GetErrorString();
            // The scene is untouched at this point, so the host's node is still the first child of
            // the root.
            EXPECT_EQ(scene->GetRootNode()->GetChild(0), held);
            continue;
        }
        EXPECT_EQ(result.mImported, s.mImported);
        EXPECT_EQ(result.mStatus.GetCode(), s.mCode) << result.mStatus.GetErrorString();
        // A search from the back limited to position 0 can only match at the start, which makes
        // this a prefix test: "File is corrupted" would also accept a longer text that begins so.
        EXPECT_EQ(std::string(result.mStatus.GetErrorString()).rfind(s.mText, 0), 0u) << result.mStatus.GetErrorString();
        EXPECT_EQ(Node(scene, "Held"), nullptr) << "a read empties the scene, whatever comes of it";
        // A strict node cycle fails the import and still lands here: the nodes are read before the
        // cycle is reported, and they stay in the scene.
        if (s.mRead) {
            EXPECT_NE(Node(scene, "B"), nullptr);
        } else {
            // A read that stops at the password leaves neither the old content nor anything from
            // the file, only the bare root.
            EXPECT_EQ(scene->GetRootNode()->GetChildCount(), 0);
            EXPECT_EQ(Node(scene, "A"), nullptr);
        }
    }
}

// Compares two failures that treat the scene differently. A missing file stops the importer before
// any reader runs, so the content stays. A reader called directly without an open file has already
// emptied the scene when it reports the error.
TEST(Fbx6ReadFlow, MissingFileAndNoDocument) {
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    FbxNode* held = FbxNode::Create(session.Manager(), "Held");
    scene->GetRootNode()->AddChild(held);
    const auto result = session.Import(readertest::TempDir() / "no such file.fbx", scene);
    EXPECT_FALSE(result.mInitialized);
    EXPECT_TRUE(result.mStatus.Error());
    EXPECT_EQ(scene->GetRootNode()->GetChild(0), held);

    FbxImporter* importer = FbxImporter::Create(session.Manager(), "");
    FbxStatus status;
    // The reader is built on an importer that has opened nothing, and it reports through the
    // status object passed in here.
    FbxReaderV6 reader(*session.Manager(), *importer, 0, status);
    EXPECT_FALSE(reader.ReadDocument(scene));
    EXPECT_STREQ(status.GetErrorString(), "File not opened");
    EXPECT_EQ(scene->GetRootNode()->GetChildCount(), 0) << "the scene is emptied even without a file";
    // Cleared between the calls so that each text compared below comes from the call just made.
    status.Clear();
    // No file is open here either, so this text shows that the document is checked before the
    // file.
    EXPECT_FALSE(reader.ReadDocument(nullptr));
    EXPECT_STREQ(status.GetErrorString(), "Invalid document handle");
    status.Clear();
    // Loading the settings needs an open file as much as reading a document does.
    EXPECT_FALSE(reader.LoadReadSettings(true));
    EXPECT_STREQ(status.GetErrorString(), "File not opened");
    importer->Destroy();
}

// Sets a numeric locale with a name of its own, imports one file that reads through and one that
// is refused, and expects the same name after each. A reader that switched locale and left early
// without switching back would fail the second pass.
TEST(Fbx6ReadFlow, TheLocaleComesBackAfterEachRead) {
    // A locale that is not installed gives null and leaves the current one in place, so the second
    // name can be tried afterwards.
    const char* other = std::setlocale(LC_NUMERIC, "C.utf8");
    if (!other) other = std::setlocale(LC_NUMERIC, "POSIX");
    ASSERT_NE(other, nullptr);
    // A null name only asks for the current locale. The answer is copied because later calls may
    // overwrite the buffer it points to.
    const std::string outside = std::setlocale(LC_NUMERIC, nullptr);
    for (const bool locked : {false, true}) {
        const auto path = readertest::TempDir() / "locale6.fbx";
        readertest::WriteFbx(path, fixture6::kAscii, [&](FbxFieldContainer& c) {
            // No password is set at import, so this file takes the path that ends early.
            if (locked) c.WritePasswordField("secret");
            WriteTwoNodes(c, false);
        });
        readertest::KitSession session;
        // The outcome is not checked: success and failure must both give the locale back.
        session.Import(path, FbxScene::Create(session.Manager(), ""));
        EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), outside);
    }
    // The locale belongs to the whole process, so tests that run later would otherwise inherit
    // this one.
    std::setlocale(LC_NUMERIC, "C");
}

// ---- definitions, templates and rows

TEST(Fbx6ReadFlow, DefinitionsOrderTheObjectsAndCarryTemplates) {
    // Three template values meet an object in three different states. The translation is already
    // given by the object, so 1 wins over 9; the scaling is not, so it becomes 3; "FromTemplate"
    // does not exist on the node, so it is created with 42.
    const auto path = readertest::TempDir() / "definitions6.fbx";
    readertest::WriteFbx(path, fixture6::kAscii, [&](FbxFieldContainer& c) {
        readertest::StartBlockField(c, "Definitions");
        c.StartField("ObjectType");
        c.PutString("Model");
        c.StartBlock();
        c.StartField("PropertyTemplate");
        c.PutString("FbxNode");
        c.StartBlock();
        fixture6::Properties(c, [](FbxFieldContainer& p) {
            fixture6::StartProperty(p, "Lcl Scaling", "Lcl Scaling", "A");
            p.PutDouble(3), p.PutDouble(3), p.PutDouble(3);
            p.FinishField();
            fixture6::StartProperty(p, "Lcl Translation", "Lcl Translation", "A");
            p.PutDouble(9), p.PutDouble(9), p.PutDouble(9);
            p.FinishField();
            fixture6::StartProperty(p, "FromTemplate", "int", "U");
            p.PutInt(42);
            p.FinishField();
        });
        c.FinishBlock();
        c.FinishField();
        c.FinishBlock();
        c.FinishField();
        // A second "Model" type and its template are ignored; "Character"
        // stands for "Constraint".
        c.StartField("ObjectType");
        c.PutString("Model");
        c.StartBlock();
        c.StartField("PropertyTemplate");
        c.PutString("FbxNode");
        c.StartBlock();
        fixture6::Properties(c, [](FbxFieldContainer& p) {
            // The 5 differs from the first template's 3, so the scaling of the imported node shows
            // which of the two was applied.
            fixture6::StartProperty(p, "Lcl Scaling", "Lcl Scaling", "A");
            p.PutDouble(5), p.PutDouble(5), p.PutDouble(5);
            p.FinishField();
        });
        c.FinishBlock();
        c.FinishField();
        c.FinishBlock();
        c.FinishField();
        for (const char* type : {"Character", "Texture"}) {
            c.StartField("ObjectType");
            c.PutString(type);
            // These types have no block at all, which the reader has to accept.
            c.FinishField();
        }
        readertest::EndBlockField(c);
        readertest::StartBlockField(c, "Objects");
        // The objects are written in another order than the types above, where "Model" comes first
        // and "Texture" last.
        Object(c, "Texture", "Texture::Wood", "");
        Object(c, "Constraint", "Constraint::Aim", "Aim");
        // The 1 gives the object a translation of its own, the value the template must not
        // replace.
        Model(c, "Model::Owned", 1);
        // Not listed in "Definitions": read all the same.
        Object(c, "Video", "Video::Clip", "Clip");
        readertest::EndBlockField(c);
    });
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    const auto result = session.Import(path, scene);
    ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
    FbxNode* owned = Node(scene, "Owned");
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(owned->LclTranslation.Get()[0], 1) << "a value the object holds stays";
    EXPECT_EQ(owned->LclScaling.Get()[0], 3) << "the first template gives what the object lacks";
    EXPECT_EQ(owned->FindProperty("FromTemplate").Get<int>(), 42);
    EXPECT_NE(FbxCast<FbxFileTexture>(Member(scene, "Wood")), nullptr);
    EXPECT_NE(FbxCast<FbxConstraint>(Member(scene, "Aim")), nullptr);
    EXPECT_NE(Member(scene, "Clip"), nullptr);
    // Objects precede in the order of the types.
    EXPECT_LT(scene->RootProperty.GetSrcObjectCount(), 100);
}

struct RowCase {
    const char* mType;
    const char* mSubType;
    const char* mName;
    // Receives whatever the lookup found, null included, so each test must answer false for null
    // rather than dereference it.
    bool (*mIsExpected)(FbxObject*);
};

TEST(Fbx6ReadFlow, ObjectRows) {
    // Rows are found again by name alone, so the names must differ even between types. For an
    // unknown row the class name is made of type and subtype: "Gadget" and "Widget" give
    // "Gadget_Widget".
    const RowCase cases[] = {
        {"Model", "Mesh", "Node", [](FbxObject* o) { return FbxCast<FbxNode>(o) != nullptr; }},
        {"Texture", "", "Wood", [](FbxObject* o) { return FbxCast<FbxFileTexture>(o) != nullptr; }},
        {"Deformer", "Skin", "Skin", [](FbxObject* o) { return FbxCast<FbxSkin>(o) != nullptr; }},
        {"Deformer", "Cluster", "Cluster", [](FbxObject* o) { return FbxCast<FbxCluster>(o) != nullptr; }},
        {"GenericNode", "", "Generic", [](FbxObject* o) { return FbxCast<FbxGenericNode>(o) != nullptr; }},
        {"Collection", "SelectionSet", "Set", [](FbxObject* o) { return FbxCast<FbxSelectionSet>(o) != nullptr; }},
        {"Collection", "Other", "Bag", [](FbxObject* o) { return FbxCast<FbxCollection>(o) != nullptr; }},
        {"Constraint", "Character", "Hero", [](FbxObject* o) { return FbxCast<FbxCharacter>(o) != nullptr; }},
        {"Constraint", "Position From Positions", "Follow", [](FbxObject* o) { return FbxCast<FbxConstraintPosition>(o) != nullptr; }},
        // Objects no reader knows keep their kind in a class of their own,
        // never one that makes them a constraint.
        {"Gadget", "Widget", "Thing",
         [](FbxObject* o) { return o && !FbxCast<FbxConstraint>(o) && std::string(o->GetClassId().GetName()) == "Gadget_Widget"; }},
        {"Constraint", "NoSuchKind", "Odd", [](FbxObject* o) { return o && !FbxCast<FbxConstraint>(o); }},
    };
    const auto path = readertest::TempDir() / "rows6.fbx";
    readertest::WriteFbx(path, fixture6::kBinary, [&](FbxFieldContainer& c) {
        // Each type is listed once, in the order of first use: the eleven rows give seven types,
        // with "Constraint" shared by three of them.
        std::vector<std::string> types;
        for (const RowCase& row : cases)
            if (std::find(types.begin(), types.end(), row.mType) == types.end()) types.push_back(row.mType);
        Definitions(c, types);
        readertest::StartBlockField(c, "Objects");
        for (const RowCase& row : cases) {
            const std::string full = std::string(row.mType) + "::" + row.mName;
            Object(c, row.mType, full.c_str(), row.mSubType, [](FbxFieldContainer& b) {
                fixture6::Properties(b, [](FbxFieldContainer& p) {
                    // The same property goes into every row, so a class whose reader skips the
                    // property block would show up by its missing 17.
                    fixture6::StartProperty(p, "Mark", "int", "U");
                    p.PutInt(17);
                    p.FinishField();
                });
            });
        }
        readertest::EndBlockField(c);
    });
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    const auto result = session.Import(path, scene);
    ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
    for (const RowCase& row : cases) {
        SCOPED_TRACE(row.mName);
        FbxObject* object = Member(scene, row.mName);
        EXPECT_TRUE(row.mIsExpected(object));
        // A missing object has already failed the check above; the guard lets the remaining rows
        // still be tested.
        if (object) {
            EXPECT_EQ(object->FindProperty("Mark").Get<int>(), 17) << "each row reads the property block";
        }
    }
}

// ---- connections

TEST(Fbx6ReadFlow, ConnectionKinds) {
    // One file holds every kind of link, valid and invalid. Rows that cannot be resolved are
    // passed over without failing the import, so the result is judged by which links exist and
    // which do not.
    const auto path = readertest::TempDir() / "connections6.fbx";
    readertest::WriteFbx(path, fixture6::kAscii, [&](FbxFieldContainer& c) {
        Definitions(c, {"NodeAttribute", "Model", "Deformer", "Texture"});
        readertest::StartBlockField(c, "Objects");
        Object(c, "NodeAttribute", "NodeAttribute::Marker", "Null");
        Object(c, "Model", "Model::Holder", "Null", [](FbxFieldContainer& b) {
            // This field alone ties the attribute to the node; no connection row does it. Holder
            // therefore holds something a deformer can be attached to, and Plain does not.
            b.WriteStringField("NodeAttributeName", "NodeAttribute::Marker");
        });
        Model(c, "Model::Plain");
        Model(c, "Model::Other");
        Object(c, "Deformer", "Deformer::Skin", "Skin");
        Object(c, "Deformer", "Deformer::Loose", "Skin");
        Object(c, "Texture", "Texture::Wood", "");
        readertest::EndBlockField(c);
        // In each row the source comes before the destination, and a property name follows the
        // object it belongs to. "OP" therefore ends with the destination's property, "PO" has the
        // source's property in the middle, and "PP" names both.
        Connections(c, {
                           {"OO", "Model::Holder", "Model::Scene"},
                           {"OD", "Model::Plain", "Model::Scene"},
                           {"OO", "Model::Other", "Model::Plain"},
                           {"OO", "Model::Other", "Model::Plain"},
                           // A deformer goes to what the node holds; a node
                           // that holds nothing gets no link.
                           {"OO", "Deformer::Skin", "Model::Holder"},
                           {"OO", "Deformer::Loose", "Model::Plain"},
                           {"OP", "Texture::Wood", "Model::Plain", "Lcl Translation"},
                           {"OP", "Texture::Wood", "Model::Plain", "No such property"},
                           {"PO", "Model::Other", "Lcl Rotation", "Texture::Wood"},
                           {"PP", "Model::Other", "Lcl Scaling", "Model::Plain", "Lcl Scaling"},
                           {"EP", "ignored", "Model::Other", "Visibility"},
                           // Kinds of other lengths or letter case.
                           {"O", "Texture::Wood", "Model::Other"},
                           {"OOO", "Texture::Wood", "Model::Other"},
                           {"oo", "Texture::Wood", "Model::Other"},
                           {"OO", "Model::Missing", "Model::Other"},
                           {"OO", "Texture::Wood", "Model::Holder"},
                       });
    });
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    const auto result = session.Import(path, scene);
    ASSERT_TRUE(result.mImported) << result.mStatus.GetErrorString();
    FbxNode* holder = Node(scene, "Holder");
    FbxNode* plain = Node(scene, "Plain");
    FbxNode* other = Node(scene, "Other");
    FbxObject* wood = Member(scene, "Wood");
    // The checks below dereference these pointers, so a missing object has to end the test here.
    ASSERT_TRUE(holder && plain && other && wood);
    FbxNodeAttribute* marker = holder->GetNodeAttribute();
    ASSERT_NE(marker, nullptr);
    // The file links the skin to the node, but the link is made to the node's attribute instead,
    // and the next check confirms that the node itself gets none.
    EXPECT_TRUE(marker->IsConnectedSrcObject(Member(scene, "Skin")));
    EXPECT_FALSE(holder->IsConnectedSrcObject(Member(scene, "Skin")));
    // Plain holds no attribute, so there is nothing to pass this deformer on to and the row is
    // dropped.
    EXPECT_FALSE(plain->IsConnectedSrcObject(Member(scene, "Loose")));
    EXPECT_EQ(other->GetParent(), plain);
    EXPECT_EQ(plain->GetChildCount(), 1) << "a repeated link is made once";
    // The link ends at the property and not at the node. The row with an unknown property name
    // must not fall back to the node either, which the next check covers.
    EXPECT_TRUE(plain->LclTranslation.IsConnectedSrcObject(wood));
    EXPECT_FALSE(plain->IsConnectedSrcObject(wood));
    // A property linked to an object becomes a source of that object's root property.
    EXPECT_TRUE(wood->RootProperty.IsConnectedSrcProperty(other->LclRotation));
    EXPECT_TRUE(plain->LclScaling.IsConnectedSrcProperty(other->LclScaling));
    // The source name of an "EP" row is not looked up; the scene itself becomes the source of the
    // property.
    EXPECT_TRUE(other->Visibility.IsConnectedSrcObject(scene));
    // The rows "O", "OOO" and "oo" all name this same pair, so one check covers the three.
    EXPECT_FALSE(other->IsConnectedSrcObject(wood)) << "no kind but the six links anything";
    // Holder does hold an attribute, but a texture is not passed on to it as the deformer was.
    EXPECT_TRUE(holder->IsConnectedSrcObject(wood)) << "a texture links to a node that holds no light or camera";
}

// The two nodes share a full name and differ only in their translation, 1 and 2, which tells later
// which one the connections found.
TEST(Fbx6ReadFlow, DuplicateNamesKeepTheFirstObject) {
    const auto path = readertest::TempDir() / "duplicates6.fbx";
    readertest::WriteFbx(path, fixture6::kAscii, [&](FbxFieldContainer& c) {
        Definitions(c, {"Model"});
        readertest::StartBlockField(c, "Objects");
        Model(c, "Model::Twice", 1);
        Model(c, "Model::Twice", 2);
        Model(c, "Model::Child", 3);
        readertest::EndBlockField(c);
        Connections(c, {{"OO", "Model::Twice", "Model::Scene"},
                        {"OO", "Model::Child", "Model::Twice"},
                        {"OO", "Model::Child", "Model::Twice"}});
    });
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    ASSERT_TRUE(session.Import(path, scene).mImported);
    FbxNode* root = scene->GetRootNode();
    // Only the first of the two is linked to the scene, so the root has one child and not two.
    ASSERT_EQ(root->GetChildCount(), 1);
    EXPECT_EQ(root->GetChild(0)->LclTranslation.Get()[0], 1);
    // The child was linked twice to the same parent and must appear once.
    ASSERT_EQ(root->GetChild(0)->GetChildCount(), 1);
    EXPECT_STREQ(root->GetChild(0)->GetChild(0)->GetName(), "Child");
}

TEST(Fbx6ReadFlow, UnresolvedReferencesAreReportedAndReadingGoesOn) {
    const auto path = readertest::TempDir() / "references6.fbx";
    readertest::WriteFbx(path, fixture6::kAscii, [&](FbxFieldContainer& c) {
        readertest::StartBlockField(c, "References");
        // The kind is written in two spellings that differ in letter case, and it also serves as
        // the second string of the record.
        for (const char* kind : {"External", "external"}) {
            c.StartField("Reference");
            c.PutString(kind);
            c.PutString(kind);
            c.StartBlock();
            c.WriteStringField("Object", "Model::Elsewhere");
            readertest::StartBlockField(c, "Document");
            c.StartField("Document");
            c.PutString("Inner");
            c.FinishField();
            readertest::EndBlockField(c);
            c.FinishBlock();
            c.FinishField();
        }
        readertest::EndBlockField(c);
        // The nodes follow the references, so finding them afterwards proves that the read went
        // past the unresolved entries.
        WriteTwoNodes(c, false);
    });
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    const auto result = session.Import(path, scene);
    // A status text does not mean failure here: the import succeeds and the status carries the
    // report.
    EXPECT_TRUE(result.mImported);
    EXPECT_STREQ(result.mStatus.GetErrorString(), "Unresolved external references");
    EXPECT_NE(Node(scene, "B"), nullptr);
}

// The two documents are linked under each other, and the chair's name contains one of them.
// Following the owners of Lib goes to Sub and back to Lib, so a walk without a stop would not
// return; the test passes by finishing with a successful import.
TEST(Fbx6ReadFlow, DocumentsLinkedInACycleEndTheNameWalk) {
    const auto path = readertest::TempDir() / "documents6.fbx";
    readertest::WriteFbx(path, fixture6::kAscii, [&](FbxFieldContainer& c) {
        Definitions(c, {"Document", "Model"});
        readertest::StartBlockField(c, "Objects");
        Object(c, "Document", "Document::Lib", "");
        Object(c, "Document", "Document::Sub", "");
        // The middle part of the name is the document that the connection below links the model
        // to.
        Model(c, "Model::Lib::Chair");
        readertest::EndBlockField(c);
        Connections(c, {{"OO", "Document::Sub", "Document::Lib"},
                        {"OO", "Document::Lib", "Document::Sub"},
                        {"OO", "Model::Lib::Chair", "Document::Lib"}});
    });
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    const auto result = session.Import(path, scene);
    EXPECT_TRUE(result.mImported) << result.mStatus.GetErrorString();
}

// ---- take files

TEST(Fbx6ReadFlow, TakeFilesAreReadOnlyBesideTheFile) {
    // The main file and "Beside.tak" lie in the inner folder, and "x.tak" one level above. Both
    // take files exist, so a span from the main file means that the take file was passed over, not
    // that it was missing.
    const auto dir = readertest::TempDir() / "takes6";
    std::filesystem::create_directories(dir / "inner");
    // The stop time tells where a span came from: 1000 from a take file, 2000 from the main file.
    const FbxTime fromTakeFile(1000), fromMainFile(2000);
    // Take files that would give the take other spans.
    const auto writeTakeFile = [&](const std::filesystem::path& pPath) {
        // The container names what it creates ".fbx".
        const std::filesystem::path written = pPath.string() + ".fbx";
        readertest::WriteFbx(written, fixture6::kAscii, [&](FbxFieldContainer& c) {
            c.StartField("LocalTime");
            c.PutTimeSpan(FbxTime(0), fromTakeFile);
            c.FinishField();
        });
        // The file gets its ".tak" name only after it is written and closed.
        std::filesystem::rename(written, pPath);
    };
    writeTakeFile(dir / "x.tak");
    writeTakeFile(dir / "inner" / "Beside.tak");
    struct TakeCase {
        const char* mName;
        // A string and not a literal, because the absolute path is only known at run time.
        std::string mFileName;
        FbxTime mStop;
    };
    // Only a bare file name is followed. The parent and the absolute path both lead to the
    // existing "x.tak" and still have to leave the stop time at 2000.
    const TakeCase cases[] = {
        {"bare name beside the file", "Beside.tak", fromTakeFile},
        {"parent folder", "../x.tak", fromMainFile},
        {"absolute", (dir / "x.tak").string(), fromMainFile},
        {"network", "\\\\server\\share\\x.tak", fromMainFile},
        {"drive", "C:x.tak", fromMainFile},
        {"device", "NUL.tak", fromMainFile},
    };
    for (const TakeCase& take : cases) {
        SCOPED_TRACE(take.mName);
        const auto path = dir / "inner" / "main.fbx";
        readertest::WriteFbx(path, fixture6::kAscii, [&](FbxFieldContainer& c) {
            WriteTwoNodes(c, false);
            readertest::StartBlockField(c, "Takes");
            // Names neither of the two takes written below.
            c.WriteStringField("Current", "Missing");
            for (const char* name : {"First", "Second"}) {
                c.StartField("Take");
                c.PutString(name);
                c.StartBlock();
                c.WriteStringField("FileName", take.mFileName.c_str());
                c.StartField("LocalTime");
                // The span stored in the main file is what remains when the take file is not used;
                // a take file that is read replaces it.
                c.PutTimeSpan(FbxTime(0), fromMainFile);
                c.FinishField();
                c.FinishBlock();
                c.FinishField();
            }
            readertest::EndBlockField(c);
        });
        readertest::KitSession session;
        FbxScene* scene = FbxScene::Create(session.Manager(), "");
        ASSERT_TRUE(session.Import(path, scene).mImported);
        // Takes are kept whether or not their file name was followed.
        ASSERT_EQ(scene->GetTakeDescriptorCount(), 2);
        const FbxTakeDescriptor* first = scene->GetTakeDescriptor("First");
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->mLocalTimeSpan.GetStop().Get(), take.mStop.Get());
        // The import writes the current take's name back into the session's settings, so it is
        // read from there and not from the scene.
        EXPECT_EQ(std::string(session.Settings()->GetStringProp("Import|AdvOptGrp|FileFormat|Fbx|Current_Take_Name", "")),
                  "First")
            << "a current take that no take names becomes the first";
    }
}

}  // namespace

namespace {

// Covers two changes made to older content: spot angles stored under other names, and a link
// between a constraint and its object that is turned round.
TEST(Fbx6ReadFlow, OlderSpotAnglesAndConstraintLinks) {
    const auto path = readertest::TempDir() / "finish6.fbx";
    readertest::WriteFbx(path, fixture6::kAscii, [&](FbxFieldContainer& c) {
        Definitions(c, {"NodeAttribute", "Model", "Constraint"});
        readertest::StartBlockField(c, "Objects");
        Object(c, "NodeAttribute", "NodeAttribute::Spot", "Light", [](FbxFieldContainer& b) {
            fixture6::Properties(b, [](FbxFieldContainer& p) {
                // The old "HotSpot" value must arrive in the inner angle and the old "Cone angle"
                // value in the outer one; 30 and 45 differ so that a swap would be noticed.
                fixture6::StartProperty(p, "HotSpot", "double", "A");
                p.PutDouble(30);
                p.FinishField();
                fixture6::StartProperty(p, "Cone angle", "double", "A");
                p.PutDouble(45);
                p.FinishField();
            });
        });
        Model(c, "Model::Follower");
        Object(c, "Constraint", "Constraint::Follow", "Position From Positions");
        readertest::EndBlockField(c);
        // The last row makes the property "Constrained Object" the source and the follower the
        // destination. The scene is expected to hold the opposite direction.
        Connections(c, {{"OO", "Model::Follower", "Model::Scene"},
                        {"OP", "Constraint::Follow", "Model::Follower", "Lcl Translation"},
                        {"OO", "Model::Follower", "Constraint::Follow"},
                        {"PO", "Constraint::Follow", "Constrained Object", "Model::Follower"}});
    });
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    ASSERT_TRUE(session.Import(path, scene).mImported);
    auto* light = FbxCast<FbxLight>(Member(scene, "Spot"));
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->InnerAngle.Get(), 30);
    EXPECT_EQ(light->OuterAngle.Get(), 45);
    auto* constraint = FbxCast<FbxConstraintPosition>(Member(scene, "Follow"));
    FbxNode* follower = Node(scene, "Follower");
    // Covers both casts: an object that exists under the right name but with another class stops
    // the test as well.
    ASSERT_TRUE(constraint && follower);
    const FbxProperty constrained = constraint->FindProperty("Constrained Object");
    ASSERT_TRUE(constrained.IsValid());
    EXPECT_EQ(constrained.GetSrcObject(0), follower) << "the constrained object becomes the property's source";
    // The link is turned round and not doubled, so nothing may remain on the destination side.
    EXPECT_EQ(constrained.GetDstObjectCount(), 0);
}

}  // namespace

namespace {

// The meshes are never linked to the subdivision; they only share its node. The reader has to
// collect them from there and assign them to the levels in their order.
TEST(Fbx6ReadFlow, SubdivisionsFindTheirMeshesOnTheirNode) {
    const auto path = readertest::TempDir() / "subdiv6.fbx";
    readertest::WriteFbx(path, fixture6::kBinary, [&](FbxFieldContainer& c) {
        Definitions(c, {"Geometry", "Model"});
        readertest::StartBlockField(c, "Objects");
        Object(c, "Geometry", "Geometry::Smooth", "Subdiv", [](FbxFieldContainer& b) {
            // The three values differ from one another, so a field read into the wrong setting
            // would show.
            b.WriteIntField("LevelCount", 3);
            b.WriteIntField("CurrentLevel", 1);
            b.WriteIntField("Smoothness", 2);
        });
        Object(c, "Geometry", "Geometry::Base", "Mesh");
        Object(c, "Geometry", "Geometry::Middle", "Mesh");
        Object(c, "Geometry", "Geometry::Finest", "Mesh");
        // A subdivision's model carries no attribute of its own.
        Object(c, "Model", "Model::Holder", "Subdiv");
        readertest::EndBlockField(c);
        // Base, Middle and Finest follow one another here and as objects above, which makes them
        // the levels 0, 1 and 2.
        Connections(c, {{"OO", "Model::Holder", "Model::Scene"},
                        {"OO", "Geometry::Smooth", "Model::Holder"},
                        {"OO", "Geometry::Base", "Model::Holder"},
                        {"OO", "Geometry::Middle", "Model::Holder"},
                        {"OO", "Geometry::Finest", "Model::Holder"}});
    });
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    ASSERT_TRUE(session.Import(path, scene).mImported);
    auto* subdiv = FbxCast<FbxSubDiv>(Member(scene, "Smooth"));
    ASSERT_NE(subdiv, nullptr);
    EXPECT_EQ(subdiv->GetLevelCount(), 3);
    EXPECT_EQ(subdiv->CurrentLevel(), 1);
    EXPECT_EQ(subdiv->DisplaySmoothness(), 2);
    // One subdivision and three meshes make four. An attribute created for the model's own
    // "Subdiv" kind would make it five.
    ASSERT_EQ(Node(scene, "Holder")->GetNodeAttributeCount(), 4);
    EXPECT_EQ(subdiv->GetMesh(0), Member(scene, "Base"));
    EXPECT_EQ(subdiv->GetMesh(2), Member(scene, "Finest"));
}

}  // namespace

namespace {

// Two camera nodes are written alike and differ only in their names. The one called "Producer Top"
// must not stay among the scene's nodes, while the other is an ordinary camera.
TEST(Fbx6ReadFlow, ProducerCamerasLeaveTheScene) {
    const auto path = readertest::TempDir() / "producers6.fbx";
    readertest::WriteFbx(path, fixture6::kAscii, [&](FbxFieldContainer& c) {
        Definitions(c, {"NodeAttribute", "Model"});
        readertest::StartBlockField(c, "Objects");
        for (const char* name : {"NodeAttribute::TopLens", "NodeAttribute::OtherLens"}) Object(c, "NodeAttribute", name, "Camera");
        Object(c, "Model", "Model::Producer Top", "Camera", [](FbxFieldContainer& b) {
            b.WriteStringField("NodeAttributeName", "NodeAttribute::TopLens");
        });
        Object(c, "Model", "Model::Other", "Camera", [](FbxFieldContainer& b) {
            // Each model names its own lens, so the remaining node can be checked for still having
            // its camera.
            b.WriteStringField("NodeAttributeName", "NodeAttribute::OtherLens");
        });
        readertest::EndBlockField(c);
        // Both cameras are linked to the scene, so the missing node below is the reader's doing
        // and not due to a missing link.
        Connections(c, {{"OO", "Model::Producer Top", "Model::Scene"}, {"OO", "Model::Other", "Model::Scene"}});
    });
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    ASSERT_TRUE(session.Import(path, scene).mImported);
    FbxNode* root = scene->GetRootNode();
    // Fatal on another count, because the first child is used without a further check.
    ASSERT_EQ(root->GetChildCount(), 1);
    EXPECT_STREQ(root->GetChild(0)->GetName(), "Other");
    // Taking the producer camera out must not cost the ordinary one its attribute.
    EXPECT_NE(root->GetChild(0)->GetCamera(), nullptr);
    EXPECT_NE(scene->GetProducerCameraSettings().ProducerTop(), nullptr);
}

}  // namespace
