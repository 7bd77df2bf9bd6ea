// The file password lock: written by writers, checked by readers.
#include <gtest/gtest.h>

#include <string>

#include "ContainerTestSupport.h"
#include "fbxformat/container/FbxFieldContainer.h"

namespace {

std::vector<uint8_t> FileWithPassword(const std::string* pPassword, bool pBinary = true) {
    testsupport::WriteOptions options;
    options.binary = pBinary;
    return testsupport::WriteToMemory(options, [&](FbxFieldContainer& c) {
        if (pPassword) {
            EXPECT_EQ(c.WritePasswordField(pPassword->c_str()), pBinary);
            // One password per section.
            EXPECT_FALSE(c.WritePasswordField("again"));
        }
        c.WriteIntField("Payload", 5);
    });
}

// A two-letter password whose scrambled form holds a zero byte, which a
// zero-terminated store would lose.
std::string PasswordScramblingToZero() {
    for (int a = 'a'; a <= 'z'; ++a)
        for (int b = 32; b < 127; ++b) {
            const std::string password{char(a), char(b)};
            const std::string stored = FbxFieldContainer::ScramblePassword(password);
            if (stored.substr(0, stored.size() - 1).find('\0') != std::string::npos) return password;
        }
    return {};
}

TEST(PasswordLock, UnlocksOnlyWithTheSameText) {
    const std::string zeroing = PasswordScramblingToZero();
    ASSERT_FALSE(zeroing.empty());
    const struct {
        std::string written, given;
        bool unlocks;
    } cases[] = {
        {"Secret", "Secret", true},  {"Secret", "secret", false}, {"Secret", "Secret ", false},
        {"Secret", "", false},       {"", "", true},              {"", "x", false},
        {zeroing, zeroing, true},    {zeroing, zeroing.substr(0, 1), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("'" + c.written + "' / '" + c.given + "'");
        const auto bytes = FileWithPassword(&c.written);
        FbxStatus status;
        FbxFieldContainer container(&status, false);
        container.SetFbx7Mode(true);
        ASSERT_TRUE(testsupport::OpenFromMemory(container, bytes)) << status.GetErrorString();
        EXPECT_TRUE(container.IsPasswordLocked());
        EXPECT_EQ(container.UnlockWithPassword(c.given.c_str()), c.unlocks);
        EXPECT_EQ(container.IsPasswordLocked(), !c.unlocks);
        EXPECT_TRUE(container.UnlockWithPassword(c.written.c_str()));
        EXPECT_FALSE(container.IsPasswordLocked());
        // The field does not disturb the reader's fields.
        EXPECT_EQ(container.ReadIntField("Payload"), 5);
        // Reopening the section locks it again.
        container.CloseSection();
        ASSERT_TRUE(container.OpenMainSection());
        EXPECT_TRUE(container.IsPasswordLocked());
    }
}

TEST(PasswordLock, FilesWithoutPasswordAndTextFiles) {
    const auto plain = FileWithPassword(nullptr);
    FbxStatus status;
    FbxFieldContainer container(&status, false);
    container.SetFbx7Mode(true);
    ASSERT_TRUE(testsupport::OpenFromMemory(container, plain));
    EXPECT_FALSE(container.IsPasswordLocked());
    EXPECT_TRUE(container.UnlockWithPassword("anything"));

    const std::string password = "Secret";
    const auto text = FileWithPassword(&password, false);
    const std::string written(text.begin(), text.end());
    EXPECT_EQ(written.find("NodeId"), std::string::npos);
}

TEST(PasswordLock, ScramblingIsReversibleAndKeepsEveryByte) {
    for (const std::string password : {"", "a", "Secret", "::x::", "long password with spaces 0123456789"}) {
        const std::string stored = FbxFieldContainer::ScramblePassword(password);
        EXPECT_EQ(stored.size(), password.size() + 1);
        EXPECT_EQ(FbxFieldContainer::UnscramblePassword(stored), password);
        if (!password.empty()) {
            EXPECT_EQ(stored.find(password), std::string::npos);
        }
    }
}

TEST(PasswordLock, StoredBytesOfAPasswordStayAsFilesHaveThem) {
    // "Secret" and its terminating zero scrambled by hand: a changed key or
    // start byte would lock out every file written before the change.
    const std::string golden("\x09\x02\x15\x15\x3c\x1e\x70", 7);
    EXPECT_EQ(FbxFieldContainer::ScramblePassword("Secret"), golden);
    EXPECT_EQ(FbxFieldContainer::UnscramblePassword(golden), "Secret");

    const std::string password = "Secret";
    const auto bytes = FileWithPassword(&password);
    const std::string record = std::string("\x06NodeIdS\x07\0\0\0", 12) + golden;
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find(record), std::string::npos);
}

}  // namespace
