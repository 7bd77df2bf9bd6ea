// A scene's producer cameras and camera switcher: cameras made on demand
// from the settings of a camera, a switcher whose replaced node goes, and
// no dangling pointer when their objects are destroyed elsewhere.
#include <gtest/gtest.h>

#include "kit/core/FbxManager.h"
#include "kit/scene/FbxCamera.h"
#include "kit/scene/FbxCameraSwitcher.h"
#include "kit/scene/FbxNode.h"
#include "kit/scene/FbxProducerCameraSettings.h"
#include "kit/scene/FbxScene.h"

namespace {

// Sets up a manager with one scene for each test and destroys the manager at the end, with no
// separate call for the scene. The tests reach the producer settings through that scene, hand them
// cameras or switchers, and then destroy objects directly to see that the settings return null
// afterwards.
struct Session {
    Session() : mManager(FbxManager::Create()), mScene(FbxScene::Create(mManager, "")) {}
    ~Session() { mManager->Destroy(); }
    // Declared before mScene because members are initialised in this order and the scene is
    // created from the manager.
    FbxManager* mManager;
    FbxScene* mScene;
};

TEST(ProducerCameraSettings, CamerasByNameCopyTheirSourceAndStayOutOfTheScene) {
    Session s;
    FbxProducerCameraSettings& producers = s.mScene->GetProducerCameraSettings();
    // In the order of the camera indices, since the loop sets a camera by name i and reads it back
    // by index i.
    const char* names[] = {"Producer Perspective", "Producer Back", "Producer Bottom", "Producer Front",
                           "Producer Left", "Producer Right", "Producer Top"};
    FbxCamera* source = FbxCamera::Create(s.mScene, "source");
    source->Position.Set(FbxDouble3(4, 5, 6));
    // Taken after the source camera is made, so a difference later can come only from the producer
    // cameras.
    const int nodesBefore = s.mScene->GetNodeCount();
    for (int i = 0; i < FbxProducerCameraSettings::eProducerCount; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(producers.ProducerCamera(i), nullptr) << "none until set";
        ASSERT_TRUE(producers.SetProducerCameraByName(names[i], source, false));
        FbxCamera* camera = producers.ProducerCamera(i);
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(camera->Position.Get(), FbxDouble3(4, 5, 6));
        // The given name lands on the node that carries the camera, so the node has to exist
        // before its name is read.
        ASSERT_NE(camera->GetNode(), nullptr);
        EXPECT_STREQ(camera->GetNode()->GetName(), names[i]);
    }
    EXPECT_EQ(producers.ProducerTop(), producers.ProducerCamera(FbxProducerCameraSettings::eTop));
    EXPECT_EQ(s.mScene->GetNodeCount(), nodesBefore) << "producer nodes are no members of the scene";
    EXPECT_FALSE(producers.SetProducerCameraByName("producer top", source, false)) << "names match exactly";
    EXPECT_FALSE(producers.SetProducerCameraByName("Producer Top", nullptr, false));

    // Destroys the camera without going through the settings, which must notice and return null.
    producers.ProducerFront()->Destroy();
    EXPECT_EQ(producers.ProducerFront(), nullptr);
    producers.RestoreDefaults();
    // RestoreDefaults goes back to having no cameras at all, including the ones set above.
    for (int i = 0; i < FbxProducerCameraSettings::eProducerCount; ++i) EXPECT_EQ(producers.ProducerCamera(i), nullptr);
}

TEST(ProducerCameraSettings, AReplacedSwitcherTakesItsNodeAlong) {
    Session s;
    FbxProducerCameraSettings& producers = s.mScene->GetProducerCameraSettings();
    // Puts the switcher on a node of its own, because that node is what a replacement destroys.
    auto switcherOnNode = [&](const char* pName) {
        FbxCameraSwitcher* switcher = FbxCameraSwitcher::Create(s.mScene, pName);
        FbxNode* node = FbxNode::Create(s.mScene, pName);
        node->SetNodeAttribute(switcher);
        return switcher;
    };
    FbxCameraSwitcher* first = switcherOnNode("first");
    FbxCameraSwitcher* second = switcherOnNode("second");
    producers.AssignCameraSwitcher(first);
    EXPECT_EQ(producers.CameraSwitcher(), first);
    producers.AssignCameraSwitcher(second);
    EXPECT_EQ(producers.CameraSwitcher(), second);
    // The first switcher itself outlives its node and can still be asked; it just has no node any
    // more.
    EXPECT_EQ(first->GetNode(), nullptr) << "the first switcher's node is destroyed";
    second->Destroy();
    EXPECT_EQ(producers.CameraSwitcher(), nullptr);
    // Emptying the scene forgets the switcher and the cameras.
    producers.AssignCameraSwitcher(switcherOnNode("third"));
    // The settings reference taken at the start is still used after Clear, which empties the
    // settings but leaves them in place.
    s.mScene->Clear();
    EXPECT_EQ(producers.CameraSwitcher(), nullptr);
}

}  // namespace
