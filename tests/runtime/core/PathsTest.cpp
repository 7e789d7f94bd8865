/*
 * Checks the path helpers against tables of literal cases and against a scratch folder on disk.
 * The string tests cover splitting, trimming trailing separators, relocating a path from one
 * folder to another, telling a file's sync-conflict copies and matching Windows-style wildcard
 * masks. They branch where Windows also treats ':' as a separator and uses '\' as its native one.
 * The PathsOnDisk fixture builds a fresh folder of plain files, hidden files and a sub-folder
 * whose name looks like a file, and removes it after each test. FindFiles, FileExists,
 * DirectoryExists and TPathProbe are checked against that folder, the probe by comparing it with
 * the single-call tests.
 */
#include "Paths.h"
#include "Registry.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

namespace fs = std::filesystem;

// Each case gives the name, the folder with its trailing separator and the extension. Both
// separators split everywhere, as "/home/u\\mixed/x.txt" shows. Only the last dot starts the
// extension, so "notes.txt.pas" gives ".pas" and a dot in a folder name never counts
// ("C:\\dir.d\\noext" gives ""). A leading dot does count, so ".profile" is all extension.
TEST(Paths, SplitsWithEitherSeparator) {
    struct Case {
        const char* path;
        const char* name;
        const char* folder;
        const char* ext;
    };
    const Case cases[] = {
        {"C:\\Apps\\Sample.dpr", "Sample.dpr", "C:\\Apps\\", ".dpr"},
        {"/home/u/Unit1.pas", "Unit1.pas", "/home/u/", ".pas"},
        {"/home/u\\mixed/x.txt", "x.txt", "/home/u\\mixed/", ".txt"},
        {"C:\\dir.d\\noext", "noext", "C:\\dir.d\\", ""},
        {"/dir.d/noext", "noext", "/dir.d/", ""},
        {"notes.txt.pas", "notes.txt.pas", "", ".pas"},
        {"archive.", "archive.", "", "."},
        {".profile", ".profile", "", ".profile"},
        {"/home/u/", "", "/home/u/", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ExtractFileName(c.path), c.name);
        EXPECT_EQ(ExtractFilePath(c.path), c.folder);
        EXPECT_EQ(ExtractFileExt(c.path), c.ext);
    }
    // A drive letter separates only on Windows.
#ifdef _WIN32
    EXPECT_TRUE(IsPathSeparator(':'));
    // A drive letter with no separator after it stays with the folder: "C:name.pas" splits into
    // "C:" and "name.pas".
    EXPECT_EQ(ExtractFileName("C:name.pas"), "name.pas");
    EXPECT_EQ(ExtractFilePath("C:name.pas"), "C:");
    EXPECT_EQ(NativeSeparator(), '\\');
#else
    // Off Windows ':' is an ordinary character, so the same path is one file name in no folder.
    EXPECT_FALSE(IsPathSeparator(':'));
    EXPECT_EQ(ExtractFileName("C:name.pas"), "C:name.pas");
    EXPECT_EQ(ExtractFilePath("C:name.pas"), "");
    EXPECT_EQ(NativeSeparator(), '/');
#endif
}

// "one" removes a single trailing separator and "all" removes every one, of either kind:
// "/home/u/\\" loses only the '\' to the first and both to the second. A root is not kept, so "/"
// becomes empty and "C:\\" becomes "C:".
TEST(Paths, TrailingSeparators) {
    struct Case {
        const char* path;
        const char* one;
        const char* all;
    };
    const Case cases[] = {
        {"C:\\Apps\\", "C:\\Apps", "C:\\Apps"},
        {"/home/u//", "/home/u/", "/home/u"},
        {"/home/u/\\", "/home/u/", "/home/u"},
        {"/home/u", "/home/u", "/home/u"},
        {"/", "", ""},
        {"\\\\", "\\", ""},
        {"C:\\", "C:", "C:"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ExcludeOneTrailingSeparator(c.path), c.one);
        EXPECT_EQ(ExcludeTrailingSeparators(c.path), c.all);
    }
}

// Each case moves `path` from under `from` to under `to`, and the rest after `from` is rejoined
// with the separator `to` uses. For example, "c:\\USERS\\Me\\projects\\App\\Main.dpr" under
// "C:/Users/me/Projects/" leaves "App\\Main.dpr", which becomes "/home/me/Projects/App/Main.dpr".
// Repeated separators collapse, an empty path or an empty `from` is never moved, and a
// drive-letter path ignores case where a '/' path does not.
TEST(Paths, RelocatePathUnderAFolder) {
    struct Case {
        const char* path;
        const char* from;
        const char* to;
        const char* moved; // null: not under `from`
    };
    const Case cases[] = {
        // A value copied from Windows: case ignored, the rest takes the new separators.
        {"C:\\Users\\me\\Projects\\App\\Main.dpr", "C:\\Users\\me\\Projects", "/home/me/Projects",
         "/home/me/Projects/App/Main.dpr"},
        {"c:\\USERS\\Me\\projects\\App\\Main.dpr", "C:/Users/me/Projects/", "/home/me/Projects",
         "/home/me/Projects/App/Main.dpr"},
        {"C:/Users/me/Projects/a.pas", "c:\\users\\me\\projects", "/p", "/p/a.pas"},
        // Folder favorites keep their trailing separator, in the new form.
        {"C:\\Users\\me\\Projects\\src\\", "C:\\Users\\me\\Projects", "/p/", "/p/src/"},
        {"C:\\Users\\me\\Projects\\", "C:\\Users\\me\\Projects", "/p", "/p/"},
        {"C:\\Users\\me\\Projects", "C:\\Users\\me\\Projects\\", "/p", "/p"},
        // Whole components only.
        {"C:\\Users\\me\\ProjectsOld\\a.pas", "C:\\Users\\me\\Projects", "/p", nullptr},
        {"C:\\Users\\me", "C:\\Users\\me\\Projects", "/p", nullptr},
        {"D:\\Users\\me\\Projects\\a.pas", "C:\\Users\\me\\Projects", "/p", nullptr},
        // Paths of this machine keep their letter case; '/' and '\' still alike.
        {"/home/Me/x.pas", "/home/me", "/srv/me", nullptr},
        {"/home/me/x.pas", "/home/me", "/srv/me", "/srv/me/x.pas"},
        {"/home/me//deep///x.pas", "\\home\\me", "/srv", "/srv/deep/x.pas"},
        {"home/me/x.pas", "/home/me", "/srv", nullptr}, // relative is not under the root
        // Towards Windows: backslashes, a bare drive.
        {"/home/me/src/a.pas", "/home/me", "D:\\Work", "D:\\Work\\src\\a.pas"},
        {"/home/me/src/a.pas", "/home/me", "D:", "D:\\src\\a.pas"},
        // The root on either side.
        {"/a/b.pas", "/", "/mnt/old/", "/mnt/old/a/b.pas"},
        {"/old/b.pas", "/old", "/", "/b.pas"},
        {"/old/", "/old", "/", "/"},
        {"/old", "/old", "/", "/"},
        {"", "/old", "/new", nullptr},
        {"/old/x", "", "/new", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " from " + c.from + " to " + c.to);
        const std::optional<std::string> moved = RelocatePath(c.path, c.from, c.to);
        // A null expectation requires an empty optional; the streamed *moved is evaluated only
        // when that check fails, that is, only when a value came back.
        if (c.moved == nullptr)
            EXPECT_FALSE(moved.has_value()) << *moved;
        else
            EXPECT_EQ(moved.value_or("(not moved)"), c.moved);
    }
}

// The conflict copies a file-sync engine names after a file: "STEM.sync-conflict-DATE-TIME-
// DEVICE.EXT", also of a copy; nothing else beside the file is one.
TEST(Paths, TellsTheConflictCopiesOfAFile) {
    // The accepted copies are the file's stem, one or more ".sync-conflict-" parts of eight
    // digits, six digits and a non-empty device, then the file's own extension. A digit moved
    // across the dash, an empty device, another stem or another extension each make a name not a
    // copy, as do the file itself and a save's temporary name.
    const struct {
        const char* name;
        const char* file;
        bool copy;
    } cases[] = {
        {"R.sync-conflict-20261213-101010-ABCDEFG.reg", "R.reg", true},
        {"R.sync-conflict-20261213-101010-ABCDEFG.sync-conflict-20261214-111111-XYZ1234.reg",
         "R.reg", true},
        {".sync-conflict-20261213-101010-ABCDEFG.reg", ".reg", true},
        {"R.sync-conflict-20261213-101010-ABCDEFG", "R", true},
        {"S.sync-conflict-20261213-101010-ABCDEFG.reg", "R.reg", false},
        {"R.sync-conflict-20261213-101010-ABCDEFG.txt", "R.reg", false},
        {"R.sync-conflict-2026121-3101010-ABCDEFG.reg", "R.reg", false},
        {"R.sync-conflict-20261213-101010-.reg", "R.reg", false},
        {"R.reg", "R.reg", false},
        {"R.reg.4242.1.tmp", "R.reg", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsConflictCopyName(c.name, c.file), c.copy) << c.name << " of " << c.file;
}

// Masks ignore letter case, '?' takes exactly one character and '*' takes any run, the empty one
// too. The mask must cover the whole name, so "*.pas" refuses "Unit1.pas.bak" and an empty mask
// matches nothing, while "*.*" also takes a name with no dot.
TEST(Paths, MatchesMaskWithWindowsWildcards) {
    struct Case {
        const char* name;
        const char* mask;
        bool matches;
    };
    const Case cases[] = {
        {"Unit1.pas", "*.pas", true},
        {"UNIT1.PAS", "*.pas", true},
        {"Unit1.pas", "*.PAS", true},
        {"Unit1.pas.bak", "*.pas", false},
        {"Unit1.dpr", "*.pas", false},
        {"noext", "*.*", true},
        {"a.b.c", "*.*", true},
        {"a.b.c", "*.c", true},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"abbc", "a?c", false},
        {"abcbc", "a*bc", true}, // needs back-tracking to the last '*'
        {"abcbd", "a*bc", false},
        {"ab", "a*b*", true},
        {"", "*", true},
        {"", "?", false},
        {"x", "", false},
        {"Project1.dpr", "Project?.dpr", true},
        {"Project12.dpr", "Project?.dpr", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesMask(c.name, c.mask), c.matches) << c.name << " ~ " << c.mask;
}

// SetUp makes a fresh folder for each test and TearDown removes it, so no case sees files left by
// another test.
class PathsOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testsupport::FreshTestDir("core_paths_");
        // A folder named like a unit file, so FindFiles must leave folders out and the file tests
        // must tell it from a file.
        fs::create_directories(dir / "sub.pas");
        // Off Windows ".hidden.pas" is hidden by its leading dot and must not show under "*.pas";
        // "d.pas.txt" shows that "*.pas" has to match the whole name.
        for (const char* name : {"a.pas", "B.PAS", "c.dpr", ".hidden.pas", "d.pas.txt"})
            std::ofstream(dir / name) << "x";
#ifdef _WIN32
        // Windows marks hidden and system files by attribute, not by a leading dot.
        fs::rename(dir / ".hidden.pas", dir / "hidden.pas");
        std::ofstream(dir / "system.pas") << "x";
        // A fatal failure in SetUp stops the test, so the listing cases never run without their
        // hidden and system files.
        ASSERT_TRUE(
            SetFileAttributesA((dir / "hidden.pas").string().c_str(), FILE_ATTRIBUTE_HIDDEN));
        ASSERT_TRUE(
            SetFileAttributesA((dir / "system.pas").string().c_str(), FILE_ATTRIBUTE_SYSTEM));
#endif
        // The folder ends with '/', so paths are built by appending names, and FindFiles' results
        // are expected in exactly that form.
        folder = dir.string() + "/";
    }
    void TearDown() override {
#ifdef _WIN32
        for (const char* name : {"hidden.pas", "system.pas"})
            SetFileAttributesA((dir / name).string().c_str(), FILE_ATTRIBUTE_NORMAL);
#endif
        fs::remove_all(dir);
    }

    fs::path dir;
    std::string folder;
};

// The result's order is not relied on, hence the sort; "B.PAS" sorts before "a.pas" because
// upper-case letters come first in byte order. Only plain, visible files are listed, and a folder
// that does not exist gives an empty list.
TEST_F(PathsOnDisk, FindFilesTakesMatchingPlainFiles) {
    struct Case {
        const char* mask;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"*.pas", {"B.PAS", "a.pas"}},
        {"*.dpr", {"c.dpr"}},
        {"*.*", {"B.PAS", "a.pas", "c.dpr", "d.pas.txt"}},
        {"*.dpk", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        std::vector<std::string> found = FindFiles(folder, c.mask);
        std::sort(found.begin(), found.end());
        std::vector<std::string> expected;
        for (const std::string& name : c.names)
            expected.push_back(folder + name);
        EXPECT_EQ(found, expected);
    }
    EXPECT_TRUE(FindFiles(folder + "missing/", "*.*").empty());
}

// A trailing separator keeps a folder a folder but makes a file neither, as "a.pas\\" on Windows
// shows. The empty path is neither, and the bare drive root "C:\\" is a folder.
TEST_F(PathsOnDisk, FileAndFolderTests) {
    struct Case {
        std::string path;
        bool file, folder;
    };
    const Case cases[] = {
        {folder + "a.pas", true, false},
        {folder + "sub.pas", false, true},
        {folder + "sub.pas/", false, true},
        {folder, false, true},
        {folder + "missing", false, false},
        {"", false, false},
#ifdef _WIN32
        {folder + "sub.pas\\", false, true},
        {folder + "a.pas\\", false, false},
        {"C:\\", false, true},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileExists(c.path), c.file);
        EXPECT_EQ(DirectoryExists(c.path), c.folder);
    }
}

// The probe answers as the single tests do, also after it has listed a folder.
TEST_F(PathsOnDisk, ProbeAgreesWithTheSingleTests) {
    // The paths cover letter case, repeated trailing slashes, "." and "..", a missing parent, a
    // path through a file, relative names, the root, the empty string and a name with a NUL in it.
    // That last string is built with length 7, so it keeps the NUL and the 'x' that a C string
    // would cut off.
    std::vector<std::string> paths = {
        folder + "a.pas",
        folder + "A.pas",
        folder + "B.PAS",
        folder + "sub.pas",
        folder + "sub.pas/",
        folder + "sub.pas//",
        folder + "a.pas/",
        folder + "none.pas",
        folder + ".",
        folder + "..",
        folder + "sub.pas/..",
        folder,
        dir.string(),
        folder + "gone/a.pas",
        folder + "gone/",
        folder + "a.pas/x",
        "/",
        "",
        "a.pas",
        "sub.pas",
        "none",
        folder + std::string("a.pas\0x", 7),
    };
#ifndef _WIN32
    // Links to a file, to a folder and to nowhere, so the probe has to answer for links as the
    // single tests do.
    fs::create_symlink(dir / "a.pas", dir / "to-file");
    fs::create_directory_symlink(dir / "sub.pas", dir / "to-folder");
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    for (const char* name : {"to-file", "to-folder", "to-folder/", "dangling"})
        paths.push_back(folder + name);
#endif
    const fs::path cwd = fs::current_path();
    // Relative names such as "a.pas" resolve against the current folder, so it is moved into dir
    // here and set back before the last check.
    fs::current_path(dir); // for the relative names
    TPathProbe probe;
    // There are three rounds, so the later ones are answered from whatever the probe kept from
    // earlier lookups and listings, and they must still agree.
    for (int round = 0; round < 3; ++round) {
        for (const std::string& path : paths) {
            SCOPED_TRACE(testing::Message() << "round " << round << ": " << path);
            EXPECT_EQ(probe.FileExists(path), FileExists(path));
            EXPECT_EQ(probe.DirectoryExists(path), DirectoryExists(path));
        }
    }
    // A listed folder: what changes afterwards is not seen, as with any snapshot.
    fs::current_path(cwd);
    // This is checked after the working folder is restored: an absolute path is answered the same
    // wherever the process stands.
    EXPECT_TRUE(probe.FileExists(folder + "c.dpr"));
}

} // namespace
