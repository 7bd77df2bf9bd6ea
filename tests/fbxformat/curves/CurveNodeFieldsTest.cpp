/*
 * Checks that trees of animation curve nodes can be written as container fields and read back, in
 * binary and in text form. Some tests store a node built in memory; others write the fields by
 * hand where they need particular names, layer types or depths. The bytes stay in memory and,
 * except where only the written text is searched, go to a Reader that opens them.
 * CurveNodeRetrieve fills an existing node and needs the container placed on the node's field
 * first, while CurveNodeCreateFromChannel is called straight after opening.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ContainerTestSupport.h"
#include "fbxformat/container/FbxCurveNodeFields.h"
#include "fbxformat/container/FbxKeyCurveFields.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr int64_t kSecond = FBXKIT_TC_SECOND;

// Two cubic keys one second apart that share one set of attributes. The first value also goes into
// attribute slot 0 and into the curve's own value, which is kept apart from the keys.
KFCurve* CurveThrough(float pFirst, float pSecond) {
    KFCurve* curve = KFCurve::Create();
    KFCurveKeyAttr attr;
    attr.mFlags = KFCurveFlag::kCubic | KFCurveFlag::kUser;
    attr.SetFloat(0, pFirst);
    curve->KeyAppend(0, pFirst, attr);
    curve->KeyAppend(kSecond, pSecond, attr);
    curve->SetValue(pFirst);
    return curve;
}

// A translation node with X/Y/Z channels, a layer id and a layer channel
// that has channels of its own.
std::unique_ptr<KeyCurveNode> TranslationNode() {
    auto node = std::make_unique<KeyCurveNode>("Translation", KeyCurveNodeType::eLocalTranslation);
    node->SetUserName("Move");
    const char* names[] = {"X", "Y", "Z"};
    // The channels run from 0 to 10, 1 to 11 and 2 to 12, so two channels swapped on the way would
    // show up in the comparison.
    for (int i = 0; i < 3; ++i) node->AddChild(new KeyCurveNode(names[i]))->SetKeyCurve(CurveThrough(float(i), float(i) + 10));
    node->SetLayerId(2);
    node->SetLayerType(eLayerTranslation);
    auto* layer = new KeyCurveNode("Translation");
    // Negative values occur in no other channel, so a layer curve mistaken for a main one is
    // noticed.
    layer->AddChild(new KeyCurveNode("X"))->SetKeyCurve(CurveThrough(-1, -2));
    node->SetLayerChannel(layer);
    return node;
}

// The node is stored in a top-level field called "Channel", the name a test must look for when it
// reads the bytes back. The key version selects the layout in which the keys are written.
Bytes StoreNode(const KeyCurveNode& pNode, bool pBinary, int pKeyVersion) {
    return testsupport::WriteToMemory({7400, pBinary}, [&](FbxFieldContainer& w) {
        CurveNodeStore(pNode, w, false, false, false, "Channel", false, pKeyVersion);
    });
}

// The container is initialised with the address of the status, so the status has to be declared
// before it.
struct Reader {
    FbxStatus status;
    FbxFieldContainer container{&status, false};
    bool opened;
    explicit Reader(const Bytes& pFile) {
        container.SetFbx7Mode(true);
        opened = testsupport::OpenFromMemory(container, pFile);
    }
};

// Either both curves are null or neither is. Times and values must match exactly, not just
// closely. A failed assertion leaves only this function, and the calling test goes on, so the
// label has to say which case failed.
void ExpectSameCurve(const KFCurve* pExpected, const KFCurve* pActual, const std::string& pWhat) {
    ASSERT_EQ(pActual != nullptr, pExpected != nullptr) << pWhat;
    if (!pExpected) return;
    ASSERT_EQ(pActual->KeyGetCount(), pExpected->KeyGetCount()) << pWhat;
    for (int i = 0; i < pExpected->KeyGetCount(); ++i) {
        EXPECT_EQ(pActual->KeyGetTime(i), pExpected->KeyGetTime(i)) << pWhat;
        EXPECT_EQ(pActual->KeyGetValue(i), pExpected->KeyGetValue(i)) << pWhat;
        EXPECT_TRUE(pActual->KeyGetAttr(i).SameSettings(pExpected->KeyGetAttr(i))) << pWhat;
    }
}

}  // namespace

TEST(CurveNodes, ChannelsAndLayersRoundTrip) {
    const auto original = TranslationNode();
    // Both key versions are tried in both file forms, four round trips of the same node.
    for (int keyVersion : {4005, 4009})
        for (bool binary : {true, false}) {
            const std::string what = std::to_string(keyVersion) + (binary ? " binary" : " ascii");
            Reader r(StoreNode(*original, binary, keyVersion));
            ASSERT_TRUE(r.opened) << what;
            ASSERT_TRUE(r.container.FindField("Channel")) << what;
            // The node's name is the value of the field and is read here; CurveNodeRetrieve then
            // takes the rest from the block.
            KeyCurveNode read(r.container.NextString(), KeyCurveNodeType::eLocalTranslation);
            // The new node has no children yet, so the fourth argument has to allow channels to be
            // created from the file.
            ASSERT_TRUE(CurveNodeRetrieve(read, r.container, false, true, false)) << what;
            EXPECT_FALSE(r.status.Error()) << what << ": " << r.status.GetErrorString();
            EXPECT_STREQ(read.GetName(), "Translation");
            EXPECT_STREQ(read.GetUserName(), "Move");
            EXPECT_EQ(read.GetLayerId(), 2);
            EXPECT_EQ(read.GetLayerType(), eLayerTranslation);
            ASSERT_EQ(read.GetChildCount(), 3) << what;
            for (int i = 0; i < 3; ++i) {
                EXPECT_STREQ(read.GetChild(i)->GetName(), original->GetChild(i)->GetName());
                // A created channel must point back to the node it was added to.
                EXPECT_EQ(read.GetChild(i)->GetParent(), &read);
                ExpectSameCurve(original->GetChild(i)->GetKeyCurve(), read.GetChild(i)->GetKeyCurve(), what);
            }
            ASSERT_NE(read.GetLayerChannel(), nullptr) << what;
            ASSERT_EQ(read.GetLayerChannel()->GetChildCount(), 1) << what;
            ExpectSameCurve(original->GetLayerChannel()->GetChild(0)->GetKeyCurve(),
                            read.GetLayerChannel()->GetChild(0)->GetKeyCurve(), what);
        }
}

// With the two short-name flags on, "Lcl Rotation" is stored as "R". The text form is used so that
// the layout can be searched as a string.
TEST(CurveNodes, ShortNamesAndTheStoredLayout) {
    KeyCurveNode rotation("Lcl Rotation", KeyCurveNodeType::eLocalRotation);
    rotation.AddChild(new KeyCurveNode("X"))->SetKeyCurve(CurveThrough(1, 2));
    const Bytes file = testsupport::WriteToMemory({7400, false}, [&](FbxFieldContainer& w) {
        CurveNodeStore(rotation, w, false, true, true, "Model", false, 4005);
    });
    const std::string text(file.begin(), file.end());
    EXPECT_NE(text.find("Model: \"R\""), std::string::npos) << text;
    EXPECT_NE(text.find("Channel: \"X\""), std::string::npos) << text;
    // No user name was set on this node, so none may be written.
    EXPECT_EQ(text.find("UserName"), std::string::npos);
}

TEST(CurveNodes, ReadingMatchesAndRepairsChannels) {
    // A parent with children "X", "Y", "Z" and a rotation child; the file
    // names them with suffixes, short names and one unknown name.
    const Bytes file = testsupport::WriteToMemory({7400, true}, [](FbxFieldContainer& w) {
        w.StartField("Node");
        w.PutString("Lcl Rotation");
        w.StartBlock();
        // One blank stands before the first suffix and two before the second, and both names must
        // still match the plain "X" and "Y". Z comes after the unknown channel to show that
        // reading goes on past it.
        for (const char* name : {"X (deg)", "Y  (deg)", "Unknown", "Z"}) {
            w.StartField("Channel");
            w.PutString(name);
            w.StartBlock();
            w.WriteDoubleField("Default", 5);
            w.FinishBlock();
            w.FinishField();
        }
        w.WriteIntField("LayerType", 2);
        w.FinishBlock();
        w.FinishField();
    });
    struct Case {
        bool create;
        int children;
        int layerType;
    };
    // Without creation the unknown channel is skipped and three children remain; with it a fourth
    // is added. The stored LayerType is the same both times, so the difference in the result comes
    // from the number of channels.
    for (const Case& c : {Case{false, 3, eLayerRotation}, Case{true, 4, eLayerNone}}) {
        Reader r(file);
        ASSERT_TRUE(r.container.FindField("Node"));
        KeyCurveNode node("Lcl Rotation", KeyCurveNodeType::eLocalRotation);
        for (const char* name : {"X", "Y", "Z"}) node.AddChild(new KeyCurveNode(name));
        ASSERT_TRUE(CurveNodeRetrieve(node, r.container, false, c.create, false));
        EXPECT_EQ(node.GetChildCount(), c.children);
        for (int i = 0; i < 3; ++i) {
            ASSERT_NE(node.GetChild(i)->GetKeyCurve(), nullptr) << node.GetChild(i)->GetName();
            // The hand-written channels hold a Default and no keys, so 5 has to arrive as the
            // value of a curve made for it.
            EXPECT_EQ(node.GetChild(i)->GetKeyCurve()->GetValue(), 5.0f);
        }
        // Three channels make a rotation layer; four do not.
        EXPECT_EQ(node.GetLayerType(), c.layerType);
    }
}

// A stored type of 0 leaves the choice to the node's name, while the stored 3 under a name without
// a layer type of its own is kept.
TEST(CurveNodes, NamesGiveLayerTypes) {
    struct Case {
        const char* name;
        int stored;
        int expected;
    };
    for (const Case& c : {Case{"Translation", 0, eLayerTranslation}, Case{"Scaling", 0, eLayerScaling},
                          Case{"Other", 3, 3}}) {
        const Bytes file = testsupport::WriteToMemory({7400, true}, [&](FbxFieldContainer& w) {
            w.StartField("Node");
            w.PutString(c.name);
            w.StartBlock();
            w.WriteIntField("LayerType", c.stored);
            w.FinishBlock();
            w.FinishField();
        });
        Reader r(file);
        ASSERT_TRUE(r.container.FindField("Node"));
        KeyCurveNode node(c.name);
        ASSERT_TRUE(CurveNodeRetrieve(node, r.container, false, true, false));
        EXPECT_EQ(node.GetLayerType(), c.expected) << c.name;
    }
}

TEST(CurveNodes, DeepNestsFailCleanly) {
    for (bool binary : {true, false})
        for (int depth : {kMaxCurveNodeDepth - 1, 150}) {
            const Bytes file = testsupport::WriteToMemory({7400, binary}, [&](FbxFieldContainer& w) {
                w.StartField("Node");
                w.PutString("Top");
                w.StartBlock();
                for (int i = 0; i < depth; ++i) {
                    w.StartField("Channel");
                    w.PutString("C");
                    w.StartBlock();
                }
                w.WriteDoubleField("Default", 1);
                // Closes the nest from the innermost channel outwards, each block before the field
                // that holds it.
                for (int i = 0; i < depth; ++i) w.FinishBlock(), w.FinishField();
                w.FinishBlock();
                w.FinishField();
                w.WriteIntField("After", 7);
            });
            Reader r(file);
            ASSERT_TRUE(r.opened);
            ASSERT_TRUE(r.container.FindField("Node"));
            KeyCurveNode node("Top");
            const bool accepted = depth < kMaxCurveNodeDepth;
            EXPECT_EQ(CurveNodeRetrieve(node, r.container, false, true, false), accepted) << depth;
            // A refused nest has to be reported twice, by the return value and in the status.
            EXPECT_EQ(r.status.Error(), !accepted) << depth;
            if (!accepted) {
                EXPECT_STREQ(r.status.GetErrorString(), "Corrupted animation data.");
            }
            // The container is back at the top level, ready for the next field.
            r.container.CloseField();
            EXPECT_EQ(r.container.ReadIntField("After", 0), 7) << depth << (binary ? " binary" : " ascii");
        }
}

TEST(CurveNodes, ChannelsCreatedFromAField) {
    const auto original = TranslationNode();
    // There is no FindField here: CurveNodeCreateFromChannel looks for the "Channel" field itself
    // and takes the name from it.
    Reader r(StoreNode(*original, true, 4009));
    // The caller owns the node it gets back.
    std::unique_ptr<KeyCurveNode> node(CurveNodeCreateFromChannel(r.container, false, false));
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->GetName(), "Translation");
    EXPECT_EQ(node->GetChildCount(), 3);
    // The file holds a single channel at the top level and the first call has used it up, so the
    // second must give null and not the same node again.
    EXPECT_EQ(CurveNodeCreateFromChannel(r.container, false, false), nullptr);
}
