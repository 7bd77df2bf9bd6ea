// The sample host as a user runs it: a separate process that loads the
// library by name, imports a file and prints the scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <string>

// The sample host is a POSIX program; the Windows build has none to run.
#ifdef VANTREL_SAMPLE_HOST

#include <sys/wait.h>

namespace {

struct HostRun {
    int exitCode = -1;
    std::string output;
};

HostRun RunSampleHost(const std::string& pArguments) {
    HostRun run;
    const std::string command = std::string("'") + VANTREL_SAMPLE_HOST + "' " + pArguments + " 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, read);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

bool HasLine(const std::string& pOutput, const std::string& pPattern) {
    return std::regex_search(pOutput, std::regex(pPattern, std::regex::multiline));
}

TEST(SampleHost, PrintsTheBundledSceneWhenGivenNoFile) {
    const HostRun run = RunSampleHost("");
    EXPECT_TRUE(HasLine(run.output, R"(^importing .*small_scene\.fbx \(FBX 7\.4\.0\)$)")) << run.output;
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The root node comes first, unindented, with the identity transform.
    const std::string number = R"(-?[0-9.e+-]+)";
    const std::string vector = "\\(" + number + ", " + number + ", " + number + "\\)";
    EXPECT_TRUE(HasLine(run.output, "^RootNode \\[-\\] T\\(0, 0, 0\\) R\\(0, 0, 0\\) S\\(1, 1, 1\\)$")) << run.output;
    // Every printed node line has a name, a kind and three vectors.
    EXPECT_FALSE(HasLine(run.output, "^ *[^ ].* \\[[^]]*\\] (?!T" + vector + " R" + vector + " S" + vector + "$)"))
        << run.output;
    // The bundled scene's tree, each node with its kind and local transform.
    for (const char* line : {
             "^  Group \\[null\\] T\\(0, 1, 0\\) R\\(0, 0, 0\\) S\\(1, 1, 1\\)$",
             "^    Cube \\[mesh\\] T\\(0, 0, 0\\) R\\(0, 45, 0\\) S\\(2, 2, 2\\)$",
             "^  Camera \\[camera\\] T\\(0, 2, 8\\) R\\(0, 0, 0\\) S\\(1, 1, 1\\)$",
             "^  Light \\[light\\] T\\(4, 6, 2\\) R\\(-60, 30, 0\\) S\\(1, 1, 1\\)$",
             "^meshes: 1$",
         })
        EXPECT_TRUE(HasLine(run.output, line)) << line << "\n" << run.output;
    for (const char* count : {"meshes", "materials", "textures", "animation stacks"})
        EXPECT_TRUE(HasLine(run.output, std::string("^") + count + ": [0-9]+$")) << count << "\n" << run.output;
}

TEST(SampleHost, AFileThatCannotBeOpenedFailsWithTheReason) {
    const std::string missing = ::testing::TempDir() + "vantrel-sample-host-missing.fbx";
    std::remove(missing.c_str());
    const HostRun run = RunSampleHost("'" + missing + "'");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_TRUE(HasLine(run.output, "^cannot open .*vantrel-sample-host-missing\\.fbx: .+$")) << run.output;
}

TEST(SampleHost, ConvertsAFileThatItThenReadsBack) {
    struct Case {
        const char* options;
        const char* header;
    };
    const Case cases[] = {{"--version 7400 --ascii", "FBXVersion: 7400"}, {"", "Kaydara FBX Binary"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const std::string out = ::testing::TempDir() + "vantrel-sample-host-export.fbx";
        std::remove(out.c_str());
        const HostRun run = RunSampleHost("--export '" + out + "' " + c.options);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(HasLine(run.output, "^exported .*vantrel-sample-host-export\\.fbx$")) << run.output;
        std::FILE* file = std::fopen(out.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        char head[512] = {};
        const size_t got = std::fread(head, 1, sizeof head - 1, file);
        std::fclose(file);
        EXPECT_NE(std::string(head, got).find(c.header), std::string::npos);
        const HostRun again = RunSampleHost("'" + out + "'");
        ASSERT_EQ(again.exitCode, 0) << again.output;
        for (const char* line : {"^  Group \\[null\\] T\\(0, 1, 0\\) R\\(0, 0, 0\\) S\\(1, 1, 1\\)$",
                                 "^  Camera \\[camera\\] T\\(0, 2, 8\\)", "^  Light \\[light\\] T\\(4, 6, 2\\) R\\(-60, 30, 0\\)",
                                 "^    Cube "})
            EXPECT_TRUE(HasLine(again.output, line)) << line << "\n" << again.output;
    }
    const HostRun wrong = RunSampleHost("--export x.fbx --version 6100");
    EXPECT_EQ(wrong.exitCode, 2) << wrong.output;
}

}  // namespace

#endif
