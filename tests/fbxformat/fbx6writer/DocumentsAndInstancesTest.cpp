// Objects of documents inside the written one, and instances of other
// objects: how our FBX 6 writer names them in the file, what it gives back
// to the scene afterwards and what our reader makes of the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "Fbx6Written.h"
#include "kit/core/FbxDocument.h"
#include "kit/core/FbxDocumentInfo.h"
#include "kit/core/FbxLibrary.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxScene.h"

namespace {

namespace fs = std::filesystem;
using Flags = FbxPropertyFlags;

// Each test of this fixture runs once for every entry of written6::kForms; the entry's name also
// goes into the output file's name, so the forms do not overwrite one another. Both tests build a
// scene, write it, check the raw records through written6::ReadFile and only then import the file,
// so a failure shows whether the records or the reading of them went wrong.
class Documents : public ::testing::TestWithParam<written6::Form> {};

// The scene is checked in three stages: the objects in memory after writing, the names in the
// file, and the names after import. The first matters because the written names carry a document
// path that must not stay on the live objects.
TEST_P(Documents, ALibrarysObjectsGoOutUnderItsNameAndComeBackToIt) {
    const written6::Form& form = GetParam();
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "Stage");
    FbxNode* prop = FbxNode::Create(scene, "Prop");
    scene->GetRootNode()->AddChild(prop);
    FbxLibrary* library = FbxLibrary::Create(scene, "Parts");
    FbxNode* crate = FbxNode::Create(library, "Crate");
    crate->LclTranslation.Set(FbxDouble3(4, 5, 6));
    // A nested library, and one that is a member of two documents: each
    // is walked once.
    FbxDocument* inner = FbxDocument::Create(library, "Inner");
    FbxNode* bolt = FbxNode::Create(inner, "Bolt");
    // The inner document was already created in the library. The count of two expected after
    // writing, crate and inner, holds only if this second add does not list it twice.
    library->AddMember(inner);
    // Taken before the write, so that an object moved into the scene for writing and left there
    // shows up as a changed count.
    const int sceneMembers = scene->GetMemberCount();

    const fs::path path = readertest::TempDir() / (std::string("library_") + form.mName + ".fbx");
    const written6::Result written = written6::Write(session, scene, path, form);
    ASSERT_TRUE(written.mOk) << written.mStatus.GetErrorString();

    // Everything is back where it was, under its own name.
    EXPECT_EQ(scene->GetMemberCount(), sceneMembers);
    // The casts give both tuples the same type, which a braced list in a range-for needs. The
    // third element is a plain C string in each.
    for (const auto& [object, document, name] :
         {std::tuple{static_cast<FbxObject*>(crate), static_cast<FbxDocument*>(library), "Crate"},
          std::tuple{static_cast<FbxObject*>(bolt), inner, "Bolt"}}) {
        SCOPED_TRACE(name);
        EXPECT_STREQ(object->GetName(), name);
        // The initial name is checked beside the current one, because putting back only the
        // current name would still leave the object changed.
        EXPECT_STREQ(object->GetInitialName(), name);
        EXPECT_EQ(object->OwningDocument(), document);
        EXPECT_FALSE(scene->IsMember(object));
    }

    EXPECT_EQ(inner->OwningDocument(), library);
    ASSERT_EQ(library->GetMemberCount(), 2);
    // Order is checked as well as ownership: taking a member out and appending it again would keep
    // the count at two but could put inner before crate.
    EXPECT_EQ(library->GetMember(0), crate) << "the library's order is kept";
    EXPECT_EQ(library->GetMember(1), inner);
    EXPECT_STREQ(inner->GetName(), "Inner");

    // The file names them under their documents' path below the scene.
    const written::Record file = written6::ReadFile(path);
    // The path runs from the outermost document inward and leaves out the scene's own name: bolt
    // sits in Inner, which sits in Parts, so it becomes Parts::Inner::Bolt, with no Stage in
    // front.
    EXPECT_NE(written6::Object(file, "Model", "Model::Parts::Crate"), nullptr);
    EXPECT_NE(written6::Object(file, "Model", "Model::Parts::Inner::Bolt"), nullptr);
    // Both documents are records called Document, but the prefix of the name follows the class:
    // Library for the library, Document for the plain one inside it.
    EXPECT_NE(written6::Object(file, "Document", "Library::Parts"), nullptr);
    EXPECT_NE(written6::Object(file, "Document", "Document::Parts::Inner"), nullptr);
    int documentLinks = 0;
    // Only links of kind OD are counted. The three are Crate to Parts, Bolt to Inner and Inner to
    // Parts.
    for (const written::Record* link : file.Child("Connections")->Children("Connect"))
        documentLinks += link->Value(0) == "OD";
    EXPECT_EQ(documentLinks, 3) << "the two nodes and the inner document";

    FbxScene* back = FbxScene::Create(session.Manager(), "Back");
    const auto read = session.Import(path, back);
    ASSERT_TRUE(read.mImported) << read.mStatus.GetErrorString();
    // The reader gives the library's objects their own names back.
    FbxDocument* partsBack = nullptr;
    // The scene may hold other members, so the library is looked for by class and name instead of
    // by position.
    for (int i = 0; i < back->GetMemberCount(); ++i)
        if (auto* document = FbxCast<FbxDocument>(back->GetMember(i)); document && std::string(document->GetName()) == "Parts")
            partsBack = document;
    ASSERT_NE(partsBack, nullptr);
    auto* crateBack = FbxCast<FbxNode>(partsBack->FindSrcObject("Crate"));
    ASSERT_NE(crateBack, nullptr);
    EXPECT_EQ(crateBack->LclTranslation.Get(), FbxDouble3(4, 5, 6));
}

// Two clones are written: one whose base is in the file, and one whose base is not. The first must
// state only what it changes, the second everything, since the reader could not get the missing
// values from anywhere else.
TEST_P(Documents, InstancesReferToTheirBaseByNameOrGoOutWhole) {
    const written6::Form& form = GetParam();
    readertest::KitSession session;
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    FbxNode* base = FbxNode::Create(scene, "Base");
    scene->GetRootNode()->AddChild(base);
    base->LclTranslation.Set(FbxDouble3(1, 2, 3));
    auto* instance = static_cast<FbxNode*>(base->MakeClone(FbxObject::eReferenceClone, scene));
    ASSERT_NE(instance, nullptr);
    instance->SetName("Instance");
    scene->GetRootNode()->AddChild(instance);
    // The only property the instance sets for itself. Its translation stays that of Base, so the
    // file should state the rotation and leave the translation out.
    instance->LclRotation.Set(FbxDouble3(0, 90, 0));
    // An instance of a node kept out of the file has no base there: it goes
    // out whole, its field complete, and the rest of the file reads.
    FbxNode* hidden = FbxNode::Create(scene, "Hidden");
    scene->GetRootNode()->AddChild(hidden);
    hidden->LclTranslation.Set(FbxDouble3(7, 8, 9));
    // Clearing this flag is what keeps the node out of the file while it stays in the scene as the
    // base of the orphan.
    hidden->SetObjectFlags(FbxObject::eSavable, false);
    auto* orphan = static_cast<FbxNode*>(hidden->MakeClone(FbxObject::eReferenceClone, scene));
    orphan->SetName("Orphan");
    scene->GetRootNode()->AddChild(orphan);
    FbxNode* after = FbxNode::Create(scene, "After");
    scene->GetRootNode()->AddChild(after);

    const fs::path path = readertest::TempDir() / (std::string("instances_") + form.mName + ".fbx");
    const written6::Result written = written6::Write(session, scene, path, form);
    ASSERT_TRUE(written.mOk) << written.mStatus.GetErrorString();

    const written::Record file = written6::ReadFile(path);
    const written::Record* references = file.Child("References");
    ASSERT_NE(references, nullptr);
    const std::vector<const written::Record*> listed = references->Children("Reference");
    // One entry for two clones: Base is listed, and Hidden, which is not written, must not be.
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]->mValues, (std::vector<std::string>{"Reference_1", "Internal"}));
    EXPECT_EQ(listed[0]->Child("Object")->Value(0), "Model::Base");
    const written::Record* instanceRecord = written6::Object(file, "Model", "Model::Instance");
    ASSERT_NE(instanceRecord, nullptr);
    // A referring model has two values more than a plain one: the word ReferenceTo and the name
    // under which its base is listed in References. The orphan further down has just the first
    // two.
    EXPECT_EQ(instanceRecord->mValues, (std::vector<std::string>{"Model::Instance", "Null", "ReferenceTo", "Reference_1"}));
    std::vector<std::string> names = written6::PropertyNames(*instanceRecord);
    EXPECT_EQ(names, (std::vector<std::string>{"Lcl Rotation"}));
    const written::Record* orphanRecord = written6::Object(file, "Model", "Model::Orphan");
    ASSERT_NE(orphanRecord, nullptr);
    EXPECT_EQ(orphanRecord->mValues.size(), 2u);
    names = written6::PropertyNames(*orphanRecord);
    // The orphan did not set the translation itself, so finding it here shows that inherited
    // values are written out when the base is absent.
    EXPECT_NE(std::find(names.begin(), names.end(), "Lcl Translation"), names.end());
    EXPECT_NE(written6::Object(file, "Model", "Model::After"), nullptr);

    // A second session reads the file, so no object of the writing session can help to resolve the
    // reference.
    readertest::KitSession reading;
    FbxScene* back = FbxScene::Create(reading.Manager(), "");
    const auto read = reading.Import(path, back);
    ASSERT_TRUE(read.mImported) << read.mStatus.GetErrorString();
    FbxNode* baseBack = back->GetRootNode()->FindChild("Base");
    FbxNode* instanceBack = back->GetRootNode()->FindChild("Instance");
    FbxNode* orphanBack = back->GetRootNode()->FindChild("Orphan");
    ASSERT_TRUE(baseBack && instanceBack && orphanBack);
    EXPECT_EQ(instanceBack->GetReferencedObject(), baseBack);
    // The file gives no translation for the instance, so (1, 2, 3) can only have come through the
    // link to Base, while the rotation in the next check is its own.
    EXPECT_EQ(instanceBack->LclTranslation.Get(), FbxDouble3(1, 2, 3));
    EXPECT_EQ(instanceBack->LclRotation.Get(), FbxDouble3(0, 90, 0));
    EXPECT_EQ(orphanBack->LclTranslation.Get(), FbxDouble3(7, 8, 9));
    EXPECT_NE(back->GetRootNode()->FindChild("After"), nullptr);
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them to be
// distinct, so each form's mName must keep to that.
INSTANTIATE_TEST_SUITE_P(Forms, Documents, ::testing::ValuesIn(written6::kForms),
                         [](const auto& pInfo) { return std::string(pInfo.param.mName); });

}  // namespace

namespace {

// Bases in documents outside the written one: each document with a saved
// location is listed by it, and every base gets its reference name in
// document order, whether or not its document has a location.
TEST(WrittenReferences, BasesInOtherDocumentsAreListedByDocument) {
    readertest::KitSession session;
    FbxLibrary* located = FbxLibrary::Create(session.Manager(), "Located");
    FbxDocumentInfo* info = FbxDocumentInfo::Create(session.Manager(), "Info");
    // The saved location is the one thing that sets this library apart for the listing: it gets a
    // FilePathUrl record, and the document below, which has none, does not.
    info->LastSavedUrl.Set(FbxString("/assets/located.fbx"));
    located->SetDocumentInfo(info);
    FbxDocument* unlocated = FbxDocument::Create(session.Manager(), "Unlocated");
    FbxNode* first = FbxNode::Create(located, "First");
    FbxNode* second = FbxNode::Create(located, "Second");
    FbxNode* third = FbxNode::Create(unlocated, "Third");
    FbxScene* scene = FbxScene::Create(session.Manager(), "");
    // The clones are made in the order First, Third, Second on purpose. Numbering by clone would
    // make Third the second reference; numbering by document keeps First and Second of the one
    // library together and puts Third last.
    for (FbxNode* base : {first, third, second}) {
        auto* instance = static_cast<FbxNode*>(base->MakeClone(FbxObject::eReferenceClone, scene));
        ASSERT_NE(instance, nullptr);
        instance->SetName((std::string("Copy of ") + base->GetName()).c_str());
        scene->GetRootNode()->AddChild(instance);
    }
    const fs::path path = readertest::TempDir() / "external_references.fbx";
    const written6::Result written = written6::Write(session, scene, path, FbxWriterV6::eASCII, "");
    ASSERT_TRUE(written.mOk) << written.mStatus.GetErrorString();

    const written::Record file = written6::ReadFile(path);
    const written::Record* references = file.Child("References");
    ASSERT_NE(references, nullptr);
    const std::vector<const written::Record*> urls = references->Children("FilePathUrl");
    // Three bases in two documents give a single location record, because two of the bases share
    // the located library and the third has no location to state.
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(urls[0]->Child("ObjectType")->Value(0), "Library");
    ASSERT_NE(urls[0]->Child("Document"), nullptr);
    EXPECT_EQ(urls[0]->Child("Document")->Value(0), "Located");
    const std::vector<const written::Record*> listed = references->Children("Reference");
    ASSERT_EQ(listed.size(), 3u);
    const std::pair<const char*, const char*> expected[] = {
        {"Reference_1", "Model::First"}, {"Reference_2", "Model::Second"}, {"Reference_3", "Model::Third"}};
    for (size_t i = 0; i < 3; ++i) {
        // These bases are marked External, where a base inside the written scene is marked
        // Internal.
        EXPECT_EQ(listed[i]->mValues, (std::vector<std::string>{expected[i].first, "External"}));
        EXPECT_EQ(listed[i]->Child("Object")->Value(0), expected[i].second);
    }
    const written::Record* copy = written6::Object(file, "Model", "Model::Copy of Third");
    ASSERT_NE(copy, nullptr);
    // The clone of Third was made second but must point to the third entry, so the models have to
    // use the numbers of the list and not count for themselves.
    EXPECT_EQ(copy->Value(3), "Reference_3");
}

}  // namespace
