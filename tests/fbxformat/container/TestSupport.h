// Helpers shared by the container tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <iterator>
#include <string>
#include <vector>

namespace testsupport {

inline std::filesystem::path TempDir() {
    std::filesystem::path dir = VANTREL_TEST_TMP;
    std::filesystem::create_directories(dir);
    return dir;
}

// A file name of its own for this test process: tests run side by side.
inline std::filesystem::path UniquePath(const std::string& pStem) {
    return TempDir() / (pStem + "." + std::to_string(getpid()));
}

inline std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& pPath) {
    std::ifstream in(pPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteWholeFile(const std::filesystem::path& pPath, const void* pData, size_t pSize) {
    std::ofstream out(pPath, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(pData), static_cast<std::streamsize>(pSize));
}

// The python3 found when the build was configured; empty when none was.
inline bool HavePython() { return std::string(VANTREL_PYTHON).size() > 0; }

// Runs a python3 program with the given arguments; its exit status.
inline int RunPython(const std::string& pProgram, const std::string& pArguments) {
    if (!HavePython()) return -1;
    std::filesystem::path script = UniquePath("oracle.py");
    std::ofstream(script) << pProgram;
    std::string command = std::string(VANTREL_PYTHON) + " " + script.string() + " " + pArguments;
    return std::system(command.c_str());
}

}  // namespace testsupport
