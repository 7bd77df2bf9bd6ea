// File names as scenes store them: every form is understood the same way on
// every system, whatever system wrote the scene.
#include <gtest/gtest.h>

#include <string>

#include "kit/io/FbxPathName.h"

namespace {

// Runs the path functions over tables of names that mix slashes, backslashes, drive letters and
// network shares, and compares the returned text. Text turns each FbxString into a std::string, so
// results are compared by content and printed when they differ. The later tests build on the form
// the first one fixes: forward slashes, no "." steps, and ".." kept just where it cannot be
// folded. Where the outcome depends on the system's case rule, the expectation asks
// FbxPathCaseSensitive, so the same tables hold on each system.
std::string Text(const FbxString& pText) { return pText.Buffer(); }

TEST(PathName, CleanFoldsEveryForm) {
    struct Row {
        const char* mIn;
        const char* mClean;
        bool mAbsolute;
        // Separate from mAbsolute because the two can differ: "C:a.png" has a drive but is
        // relative to a folder on it, while "/home" is absolute without a Windows root.
        bool mWindowsRoot;
    };
    const Row rows[] = {
        {"", "", false, false},
        {"a.png", "a.png", false, false},
        {"./a.png", "a.png", false, false},
        {"textures\\a.png", "textures/a.png", false, false},
        {"textures/../maps/./a.png", "maps/a.png", false, false},
        {"../../a.png", "../../a.png", false, false},
        {"a/../../b.png", "../b.png", false, false},
        {"a/..", ".", false, false},
        {"/home//u/./x/../a.png", "/home/u/a.png", true, false},
        {"/../a.png", "/a.png", true, false},
        {"\\rooted\\a.png", "/rooted/a.png", true, false},
        {"D:\\Dev\\scene\\..\\textures\\a.png", "D:/Dev/textures/a.png", true, true},
        {"d:/a.png", "d:/a.png", true, true},
        {"D:\\..\\a.png", "D:/a.png", true, true},
        {"C:a.png", "C:a.png", false, true},
        {"\\\\server\\share\\maps\\a.png", "//server/share/maps/a.png", true, true},
        {"//server/share/../x/a.png", "//server/share/x/a.png", true, true},
        {"\\\\server\\share", "//server/share", true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mIn);
        // A ".." removes the step before it and stays when there is none: "a/../../b.png" loses a
        // and becomes "../b.png". At a root it is dropped, so "/../a.png" becomes "/a.png". The
        // share name is part of the root, so ".." cannot climb out of "//server/share".
        EXPECT_EQ(Text(FbxPathClean(row.mIn)), row.mClean);
        EXPECT_EQ(FbxPathIsAbsolute(row.mIn), row.mAbsolute);
        EXPECT_EQ(FbxPathHasWindowsRoot(row.mIn), row.mWindowsRoot);
    }
}

TEST(PathName, ResolveJoinsOnlyRelativeNames) {
    struct Row {
        const char* mFolder;
        const char* mName;
        const char* mResolved;
    };
    // A name with a root of its own ignores the folder, and so does "C:a.png", although it is not
    // absolute. With an empty folder the name is just cleaned.
    const Row rows[] = {
        {"/work/scene", "textures\\a.png", "/work/scene/textures/a.png"},
        {"/work/scene/", "../maps/a.png", "/work/maps/a.png"},
        {"/work/scene", "a.png", "/work/scene/a.png"},
        {"/work/scene", "/abs/a.png", "/abs/a.png"},
        {"/work/scene", "D:\\Dev\\a.png", "D:/Dev/a.png"},
        {"/work/scene", "\\\\srv\\share\\a.png", "//srv/share/a.png"},
        {"/work/scene", "C:a.png", "C:a.png"},
        {"C:\\Projects\\scene", "..\\maps\\a.png", "C:/Projects/maps/a.png"},
        {"", "maps\\a.png", "maps/a.png"},
        {"rel/folder", "a.png", "rel/folder/a.png"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.mFolder) + " + " + row.mName);
        EXPECT_EQ(Text(FbxPathResolve(row.mFolder, row.mName)), row.mResolved);
    }
}

TEST(PathName, RelativeToNeedsOneRoot) {
    struct Row {
        const char* mPath;
        const char* mFolder;
        const char* mRelative;  // "" when no relative name exists
    };
    // The folder's remaining steps become "..": from "/work/a/b/c" to "/work/a.png" just "/work"
    // is shared, so three steps up. Drive letters and share names match in either case; folder
    // names follow the system's rule. From "../out" there is no way back, since the name of the
    // folder left by ".." is unknown.
    const Row rows[] = {
        {"/work/scene/textures/a.png", "/work/scene", "textures/a.png"},
        {"/work/scene/textures/a.png", "/work/out/", "../scene/textures/a.png"},
        {"/work/a.png", "/work/a/b/c", "../../../a.png"},
        {"/work/scene", "/work/scene", "."},
        {"D:\\Dev\\scene\\a.png", "d:/dev/scene", FbxPathCaseSensitive() ? "../../Dev/scene/a.png" : "a.png"},
        {"D:\\Dev\\scene\\a.png", "D:\\Other", "../Dev/scene/a.png"},
        {"D:\\Dev\\scene\\a.png", "/work/out", ""},
        {"D:\\Dev\\scene\\a.png", "E:\\out", ""},
        {"//srv/share/a.png", "//SRV/Share/maps", "../a.png"},
        {"//srv/share/a.png", "//other/share", ""},
        {"/work/a.png", "out", ""},
        {"maps/a.png", "out", "../maps/a.png"},
        {"maps/a.png", "../out", ""},
        {"", "/work", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.mPath) + " from " + row.mFolder);
        EXPECT_EQ(Text(FbxPathRelativeTo(row.mPath, row.mFolder)), row.mRelative);
    }
}

TEST(PathName, CaseRulesAndSeparators) {
    EXPECT_TRUE(FbxPathSameName("/a/b/../C.png", "\\a\\C.png"));
    EXPECT_TRUE(FbxPathSameName("d:\\x.png", "D:/x.png"));
    // The names differ in case alone, so they are the same exactly where the system ignores case.
    EXPECT_EQ(FbxPathSameName("/a/C.png", "/a/c.png"), !FbxPathCaseSensitive());
    EXPECT_FALSE(FbxPathSameName("a.png", "/a.png"));
    // Swaps the separators and nothing else; the ".." is not folded.
    EXPECT_EQ(Text(FbxPathWithSeparators("..\\maps/a.png", '/')), "../maps/a.png");
    EXPECT_EQ(Text(FbxPathWithSeparators("../maps/a.png", '\\')), "..\\maps\\a.png");
}

TEST(PathName, CurrentFolderMakesNamesAbsolute) {
    const FbxString current = FbxGetCurrentDirectory();
    // An empty text would make the back() call below undefined, so the test stops here.
    ASSERT_FALSE(current.IsEmpty());
    EXPECT_TRUE(FbxPathIsAbsolute(current));
    EXPECT_EQ(Text(FbxPathFromCurrentFolder("sub\\in.fbx")), Text(FbxPathResolve(current, "sub/in.fbx")));
    // When the current folder is a root it already ends in a slash, and no second one may be
    // added.
    EXPECT_EQ(Text(FbxPathFromCurrentFolder("in.fbx")), Text(current) + (Text(current).back() == '/' ? "" : "/") + "in.fbx");
    EXPECT_EQ(Text(FbxPathFromCurrentFolder("/x/../in.fbx")), "/in.fbx");
    // An empty name stays empty and does not turn into the current folder.
    EXPECT_EQ(Text(FbxPathFromCurrentFolder("")), "");
}

}  // namespace
