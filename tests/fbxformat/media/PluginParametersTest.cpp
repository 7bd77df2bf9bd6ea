// Plug-in parameter records: written per loaded plug-in, handed back on
// reading, missing plug-ins told to the user.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ContainerTestSupport.h"
#include "fbxformat/container/FbxPluginParameters.h"
#include "kit/io/FbxFormatReader.h"
#include "kit/io/FbxFormatWriter.h"
#include "kit/core/FbxManager.h"
#include "kit/core/FbxObject.h"

namespace {

// What each parameter object holds while it lives.
std::map<FbxObject*, int>& Settings() {
    // The plug-ins, the writer and the reader meet only here, keyed by the parameter object's
    // address. Entries are not erased, so an address used again may find an old value; that does
    // no harm as long as FillParameters or ReadPluginParameterObject sets the entry before anyone
    // looks it up.
    static std::map<FbxObject*, int> settings;
    return settings;
}

// Stands at both ends of the round trip: it puts its setting under the parameter object on
// writing, and on reading notes whatever the reader stored for the object it is handed. Setting 11
// should thus come back as 11 in received.
struct SettingPlugin : FbxPlugin {
    SettingPlugin(const char* pName, const char* pVersion, int pSetting) : FbxPlugin(pName, pVersion), setting(pSetting) {}
    void FillParameters(FbxObject& pParameters) override {
        EXPECT_EQ(std::string(pParameters.GetName()), std::string(GetName().Buffer()) + " Parameters");
        Settings()[&pParameters] = setting;
    }
    // An object the reader never filled would give 0 here, which no test uses as a setting, so a
    // skipped read shows up as a wrong value.
    void TakeParameters(FbxObject& pParameters) override { received.push_back(Settings()[&pParameters]); }
    void ReadBegin(FbxDocument*) override { ++begins; }
    void ReadEnd(FbxDocument*) override { ++ends; }
    int setting;
    std::vector<int> received;
    int begins = 0, ends = 0;
};

// Only WritePluginParameterObject does any work; the other overrides just report success, since
// the tests call WritePluginParameters directly.
struct TestWriter : FbxFormatWriter {
    TestWriter(FbxManager& pManager, FbxStatus& pStatus, FbxFieldContainer& pContainer)
        : FbxFormatWriter(pManager, 0, pStatus), container(pContainer) {}
    bool CreateByName(const char*) override { return true; }
    bool CloseFile() override { return true; }
    bool HasOpenFile() const override { return true; }
    bool WriteDocument(FbxDocument*) override { return true; }
    bool WritePluginParameterObject(FbxObject* pObject) override {
        // This container has to be the one given to WritePluginParameters, so that the field lands
        // inside the block of the record being written.
        container.WriteIntField("Setting", Settings()[pObject]);
        return true;
    }
    FbxFieldContainer& container;
};

struct TestReader : FbxFormatReader {
    TestReader(FbxManager& pManager, FbxStatus& pStatus, FbxFieldContainer& pContainer)
        : FbxFormatReader(pManager, 0, pStatus), container(pContainer) {}
    void QueryFileVersion(int&, int&, int&) override {}
    bool OpenByName(const char*) override { return true; }
    bool CloseFile() override { return true; }
    bool HasOpenFile() const override { return true; }
    bool ReadDocument(FbxDocument*) override { return true; }
    bool ReadPluginParameterObject(FbxObject* pObject) override {
        // The fallback of -1 is no plug-in's setting either, so a lost field cannot pass for a
        // value that was read.
        Settings()[pObject] = container.ReadIntField("Setting", -1);
        return true;
    }
    FbxFieldContainer& container;
};

struct PluginParameters : ::testing::Test {
    FbxManager* manager = FbxManager::Create();
    ~PluginParameters() override {
        FbxManagerPlugins::UnloadAll(*manager);
        FbxManagerPlugins::SetUserNotificationLog(*manager, nullptr);
        // The manager goes last because both calls above still use it.
        manager->Destroy();
    }
    // ReadBack must be given the same pWithIdentifier, as the identifier is an extra value ahead
    // of the name.
    std::vector<uint8_t> WriteWithPlugins(bool pWithIdentifier) {
        return testsupport::WriteToMemory({}, [&](FbxFieldContainer& c) {
            FbxStatus status;
            TestWriter writer(*manager, status, c);
            WritePluginParameters(writer, c, pWithIdentifier);
        });
    }
    // Reads every record back the way the readers do: name and version,
    // then the block handed to the plug-in.
    std::vector<std::string> ReadBack(const std::vector<uint8_t>& pBytes, bool pWithIdentifier) {
        std::vector<std::string> seen;
        FbxStatus status;
        FbxFieldContainer container(&status, false);
        container.SetFbx7Mode(true);
        EXPECT_TRUE(testsupport::OpenFromMemory(container, pBytes));
        TestReader reader(*manager, status, container);
        NotifyPluginsReadBegin(reader, nullptr);
        const int count = container.CountFieldOccurrences("PluginParameters");
        for (int i = 0; i < count; ++i) {
            EXPECT_TRUE(container.FindFieldOccurrence("PluginParameters", i));
            if (pWithIdentifier) {
                // Values are taken in the order they are stored, so the identifier has to be
                // consumed before the two strings.
                EXPECT_NE(container.NextLong(), 0);
            }
            const std::string name = container.NextString();
            const std::string version = container.NextString();
            seen.push_back(name + " " + version);
            // Entering the block first makes "Setting" resolve within this record; the block and
            // the field are then closed before the next occurrence is looked up.
            EXPECT_TRUE(container.EnterBlock());
            ReadPluginParameters(reader, name.c_str(), version.c_str());
            container.ExitBlock();
            container.CloseField();
        }
        NotifyPluginsReadEnd(reader, nullptr);
        return seen;
    }
};

TEST_F(PluginParameters, NoPluginsWriteNothing) {
    const auto bytes = WriteWithPlugins(true);
    EXPECT_TRUE(ReadBack(bytes, true).empty());
}

TEST_F(PluginParameters, EachPluginGetsItsParametersBack) {
    for (bool withIdentifier : {true, false}) {
        // New plug-ins for each layout, so received and the two counters start from nothing.
        SettingPlugin first("First", "1.0", 11), second("Second", "2.5", 22);
        FbxManagerPlugins::Load(*manager, &first);
        FbxManagerPlugins::Load(*manager, &second);
        const auto bytes = WriteWithPlugins(withIdentifier);
        EXPECT_EQ(ReadBack(bytes, withIdentifier), (std::vector<std::string>{"First 1.0", "Second 2.5"}));
        EXPECT_EQ(first.received, std::vector<int>{11});
        EXPECT_EQ(second.received, std::vector<int>{22});
        EXPECT_EQ(first.begins, 1);
        EXPECT_EQ(second.ends, 1);
        // Unloaded while first and second still exist, and so that the next round writes two
        // records again.
        FbxManagerPlugins::UnloadAll(*manager);
    }
    // Parameter objects live only for their hand-over.
    EXPECT_EQ(manager->GetObjectCount(), 0);
}

TEST_F(PluginParameters, AnotherVersionIsAMissingPlugin) {
    SettingPlugin old("X", "1.0", 5);
    FbxManagerPlugins::Load(*manager, &old);
    const auto bytes = WriteWithPlugins(true);
    // From here only version 1.1 can answer, so the record for X 1.0 matches by name but not by
    // version.
    FbxManagerPlugins::UnloadAll(*manager);
    SettingPlugin newer("X", "1.1", 6);
    FbxManagerPlugins::Load(*manager, &newer);
    FbxUserNotificationLog log;
    FbxManagerPlugins::SetUserNotificationLog(*manager, &log);
    ReadBack(bytes, true);
    EXPECT_TRUE(newer.received.empty());
    ASSERT_EQ(log.GetEntries().size(), 1u);
    EXPECT_EQ(log.GetEntries()[0].kind, 7);
    EXPECT_EQ(log.GetEntries()[0].text,
              "The FBX plug-in cannot locate FBX plug-in extension X version 1.0 that is associated with this file. "
              "The import process will continue without it, which may cause unexpected results.");
    ASSERT_EQ(log.GetKinds().size(), 1u);
    EXPECT_EQ(log.GetKinds()[0].title, "Missing FBX Plug-in Extension");
    EXPECT_EQ(log.GetKinds()[0].level, 2);
}

}  // namespace
