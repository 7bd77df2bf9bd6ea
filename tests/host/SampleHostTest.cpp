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
#include <unistd.h>

namespace {

// Runs the sample host through the shell and judges it by exit code, standard output and standard
// error. RunSampleHost reads the output from a pipe while errors go to a temporary file, and
// HasLine then matches patterns line by line. Some tests feed a file exported by one run into the
// next, so exporting and importing check each other. The expected codes are 0 for success, 1 for
// an unreadable file and 2 for bad usage.
struct HostRun {
    // Stays -1 when the process cannot be started or does not exit by itself, a value no real exit
    // code takes.
    int exitCode = -1;
    std::string output;  // standard output
    std::string errors;  // standard error
};

// A file that cannot be opened gives an empty string, the same as an empty file, so callers that
// need content check the size.
std::string ReadFile(const std::string& pPath) {
    std::string text;
    if (std::FILE* file = std::fopen(pPath.c_str(), "rb")) {
        char buffer[4096];
        size_t read = 0;
        while ((read = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, read);
        std::fclose(file);
    }
    return text;
}

void WriteFile(const std::string& pPath, const std::string& pBytes) {
    std::FILE* file = std::fopen(pPath.c_str(), "wb");
    // A fatal assertion leaves only this function, which is why it returns void; the calling test
    // goes on.
    ASSERT_NE(file, nullptr) << pPath;
    std::fwrite(pBytes.data(), 1, pBytes.size(), file);
    std::fclose(file);
}

HostRun RunSampleHost(const std::string& pArguments) {
    HostRun run;
    // The process id keeps test processes running side by side apart. Within one process the path
    // is reused, which works because each run removes it.
    const std::string errors = ::testing::TempDir() + "vantrel-sample-host-" + std::to_string(getpid()) + ".err";
    // The program and the error file are quoted here, but pArguments goes in as it is, so that
    // options split into words; callers quote their own paths.
    const std::string command = std::string("'") + VANTREL_SAMPLE_HOST + "' " + pArguments + " 2>'" + errors + "'";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, read);
    // The pipe has been read to its end by now. pclose waits for the process, so the error file is
    // complete when it is read below.
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.errors = ReadFile(errors);
    std::remove(errors.c_str());
    return run;
}

bool HasLine(const std::string& pOutput, const std::string& pPattern) {
    // The multiline flag lets ^ and $ match at each line, not just at the ends of the whole
    // output.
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

// Each file that cannot be read says why on standard error, with exit code 1
// and no tree on standard output.
TEST(SampleHost, AFileThatCannotBeReadFailsWithTheReasonOnStandardError) {
    const std::string folder = ::testing::TempDir() + "vantrel-sample-host-" + std::to_string(getpid()) + "/";
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
    // The bundled scene written as a binary file, then cut in half.
    ASSERT_EQ(RunSampleHost("--export '" + folder + "whole.fbx'").exitCode, 0);
    const std::string whole = ReadFile(folder + "whole.fbx");
    // Makes sure that half the file is still a sizeable piece, so that the truncated case fails
    // during import and not as an unknown file type.
    ASSERT_GT(whole.size(), 2000u);
    WriteFile(folder + "empty.fbx", "");
    WriteFile(folder + "truncated.fbx", whole.substr(0, whole.size() / 2));
    struct Case {
        const char* file;
        const char* error;  // the whole of standard error
    };
    const Case cases[] = {
        {"missing.fbx", "^cannot open .*missing\\.fbx: File not found\n$"},
        {"empty.fbx", "^cannot open .*empty\\.fbx: Unexpected file type\n$"},
        {"truncated.fbx", "^cannot import .*truncated\\.fbx: File is corrupted .*truncated\\.fbx\n$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const HostRun run = RunSampleHost("'" + folder + c.file + "'");
        EXPECT_EQ(run.exitCode, 1);
        // Built without the multiline flag, the pattern is anchored to the whole text, so an extra
        // line of errors would fail the check.
        EXPECT_TRUE(std::regex_search(run.errors, std::regex(c.error))) << run.errors;
        EXPECT_FALSE(HasLine(run.output, "^RootNode")) << run.output;
    }
    // The checks in the loop are non-fatal, so this removal is reached even when a case fails.
    std::system(("rm -rf '" + folder + "'").c_str());
}

TEST(SampleHost, UsageErrorsGoToStandardErrorAndHelpListsEveryOption) {
    const HostRun help = RunSampleHost("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.errors.empty()) << help.errors;
    for (const char* option : {"--export", "--version", "--ascii", "--help", "6100", "7100", "7500", "7700", "Exit codes"})
        EXPECT_NE(help.output.find(option), std::string::npos) << option;
    struct Case {
        const char* arguments;
        const char* error;
    };
    const Case cases[] = {
        {"--version 7600", "unknown FBX version 7600"},
        {"--bogus", "unknown option --bogus"},
        {"--export", "--export needs a value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const HostRun run = RunSampleHost(c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        // Only part of the text is looked for, so the program may print more around it.
        EXPECT_NE(run.errors.find(c.error), std::string::npos) << run.errors;
        EXPECT_TRUE(run.output.empty()) << run.output;
    }
}

TEST(SampleHost, ConvertsAFileThatItThenReadsBack) {
    struct Case {
        const char* options;
        const char* header;
    };
    // Text files are recognised by the version entry they contain, binary ones by the signature
    // near their start. With no options the export is binary.
    const Case cases[] = {{"--version 7400 --ascii", "FBXVersion: 7400"},
                          {"", "Kaydara FBX Binary"},
                          {"--version 6100 --ascii", "FBXVersion: 6100"},
                          {"--version 6100", "Kaydara FBX Binary"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const std::string out = ::testing::TempDir() + "vantrel-sample-host-export.fbx";
        // Every case writes to the same path, so a file left by an earlier case could otherwise
        // pass for this one's result.
        std::remove(out.c_str());
        const HostRun run = RunSampleHost("--export '" + out + "' " + c.options);
        ASSERT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(HasLine(run.output, "^exported .*vantrel-sample-host-export\\.fbx \\(FBX [0-9]+, (ASCII|binary)\\)$")) << run.output;
        std::FILE* file = std::fopen(out.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        char head[512] = {};
        const size_t got = std::fread(head, 1, sizeof head - 1, file);
        std::fclose(file);
        // Building the string with the length read keeps the zero bytes of a binary file, where a
        // plain C string would end at the first.
        EXPECT_NE(std::string(head, got).find(c.header), std::string::npos);
        // The file read back prints the same tree and counts.
        const HostRun again = RunSampleHost("'" + out + "'");
        ASSERT_EQ(again.exitCode, 0) << again.errors;
        // Drops the lines that name a file and its format, since these differ between the two
        // runs; the tree and the counts have to be identical.
        const auto body = [](const std::string& pOutput) {
            std::string lines;
            for (size_t at = 0; at < pOutput.size();) {
                // Without a final newline find returns npos, which is cut to the size. For "a\nb",
                // end is 1 and then 3, and at becomes 4, which ends the loop.
                const size_t end = std::min(pOutput.find('\n', at), pOutput.size());
                const std::string line = pOutput.substr(at, end - at);
                if (!line.starts_with("importing ") && !line.starts_with("exported ")) lines += line + "\n";
                at = end + 1;
            }
            return lines;
        };
        EXPECT_EQ(body(again.output), body(run.output));
        EXPECT_TRUE(HasLine(again.output, "^  Group \\[null\\] T\\(0, 1, 0\\) R\\(0, 0, 0\\) S\\(1, 1, 1\\)$"))
            << again.output;
    }
}

}  // namespace

#endif
