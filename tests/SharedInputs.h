// The shared test inputs beside the checkout (real FBX files, reference
// tables): where they are, and a failure that names what is missing.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace sharedinputs {

inline std::filesystem::path CorpusFile(const std::string& pName) {
    return std::filesystem::path(VANTREL_CORPUS_DIR) / pName;
}

// Success when the file or folder exists; otherwise a failure naming it.
inline ::testing::AssertionResult Present(const std::filesystem::path& pPath) {
    std::error_code error;
    if (std::filesystem::exists(pPath, error)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "missing " << pPath.string()
                                         << ": the shared test inputs must sit in " VANTREL_SHARED_DIR
                                            ", beside the checkout";
}

}  // namespace sharedinputs
