// Resolution of a file's references against the objects of other
// documents: by document path and type-prefixed name, nested documents
// first, documents linked in a cycle walked once.
#include <gtest/gtest.h>

#include "../fbx7reader/ReaderTestSupport.h"
#include "fbxformat/common/FbxExternalReferenceList.h"
#include "kit/core/FbxDocument.h"
#include "kit/scene/FbxNode.h"

namespace {

TEST(Fbx6References, ResolvedByPathAndNameThroughNestedAndCyclicDocuments) {
    readertest::KitSession session;
    FbxManager* manager = session.Manager();
    FbxScene* reading = FbxScene::Create(manager, "Reading");
    FbxDocument* library = FbxDocument::Create(manager, "Library");
    FbxDocument* inner = FbxDocument::Create(manager, "Inner");
    library->AddMember(inner);
    // A document inside the inner one that holds the inner one again: the
    // walk must end.
    FbxDocument* loop = FbxDocument::Create(manager, "Loop");
    inner->AddMember(loop);
    loop->RootProperty.ConnectSrcObject(inner);
    FbxNode* chair = FbxNode::Create(manager, "Chair");
    inner->AddMember(chair);
    FbxNode* table = FbxNode::Create(manager, "Table");
    library->AddMember(table);

    FbxExternalReferenceList references;
    references.Add(true, "chair", "Model::Chair", "Library", "Library::Inner");
    references.Add(true, "table", "Model::Table", "Library", "Library");
    references.Add(true, "wrong path", "Model::Chair", "Library", "Library");
    references.Add(false, "same root", "Model::Table", "Library", "Library");
    references.Add(true, "chair", "Model::Other", "Library", "Library::Inner");
    references.ResolveInDocument(reading, library, false);

    EXPECT_EQ(references[0].mObject, chair);
    EXPECT_EQ(references[1].mObject, table);
    EXPECT_EQ(references[2].mObject, nullptr);
    EXPECT_EQ(references[3].mObject, table);
    EXPECT_TRUE(references[3].mExternal) << "another root document makes the match external";
    EXPECT_EQ(references.Find("chair"), &references[0]) << "the first of a name is found";
    EXPECT_FALSE(references.AllResolved());
}

}  // namespace
