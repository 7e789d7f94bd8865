// Small helpers shared by the test folders: byte strings and per-test folders.
#pragma once

#include <gtest/gtest.h>

#include "Registry.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace testsupport {

using Bytes = std::vector<std::uint8_t>;

inline Bytes B(std::string_view text) {
    return Bytes(text.begin(), text.end());
}
inline Bytes B(std::initializer_list<int> bytes) {
    Bytes r;
    for (int b : bytes)
        r.push_back(static_cast<std::uint8_t>(b));
    return r;
}
inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// An empty folder named after the running test (prefix + test name), made afresh.
inline std::filesystem::path FreshTestDir(const std::string& prefix) {
    const std::filesystem::path dir =
        std::filesystem::path(::testing::TempDir()) /
        (prefix + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// The whole file as bytes in a string; empty when it cannot be read.
inline std::string ReadFileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Sets an environment variable of this process, which the programs it starts inherit; an
// empty value removes it.
inline void SetEnv(const char* name, const std::string& value) {
#ifdef _WIN32
    // Both the C runtime's copy, which getenv reads, and the process's, which children get.
    _putenv_s(name, value.c_str());
    SetEnvironmentVariableA(name, value.empty() ? nullptr : value.c_str());
#else
    if (value.empty())
        ::unsetenv(name);
    else
        ::setenv(name, value.c_str(), 1);
#endif
}

// A registry of the running test's own, for this process and the programs it starts: off
// Windows a file in the given folder, on Windows a key of its own below
// HKEY_CURRENT_USER\Software\QuendleTests that stands for HKEY_CURRENT_USER (RegistryRoot()).
class ScopedTestRegistry {
public:
    explicit ScopedTestRegistry(const std::filesystem::path& folder) {
#ifdef _WIN32
        static int count = 0;
        FRoot = "Software\\QuendleTests\\" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(++count);
        RegDeleteTreeA(HKEY_CURRENT_USER, FRoot.c_str());
        SetRegistryRoot(FRoot);
        SetEnv("QUARVEL_REGISTRY_ROOT", FRoot);
        (void)folder;
#else
        FFile = (folder / "HKEY_CURRENT_USER.reg").string();
        SetRegistryFile(FFile);
        SetEnv("QUARVEL_REGISTRY", FFile);
        // This machine's state of the test's own (on Windows it lives below the root).
        FStateWas = std::getenv("XDG_STATE_HOME") ? std::getenv("XDG_STATE_HOME") : "";
        SetEnv("XDG_STATE_HOME", (std::filesystem::absolute(folder) / "state").string());
#endif
    }
    ~ScopedTestRegistry() {
#ifdef _WIN32
        std::error_code ignored;
        std::filesystem::remove_all(DefaultBackupFolder(), ignored);
        RegDeleteTreeA(HKEY_CURRENT_USER, FRoot.c_str());
        SetEnv("QUARVEL_REGISTRY_ROOT", "");
        SetRegistryRoot("");
#else
        SetEnv("QUARVEL_REGISTRY", "");
        SetRegistryFile("");
        SetEnv("XDG_STATE_HOME", FStateWas);
#endif
    }
    ScopedTestRegistry(const ScopedTestRegistry&) = delete;
    ScopedTestRegistry& operator=(const ScopedTestRegistry&) = delete;

    // What names it to the favorites tool and the shell: --registry FILE off Windows; nothing
    // on Windows, where the programs take the root from the environment.
    std::vector<std::string> Arguments() const {
        return FFile.empty() ? std::vector<std::string>{}
                             : std::vector<std::string>{"--registry", FFile};
    }
    // The registry file off Windows; empty on Windows.
    const std::string& File() const { return FFile; }
    // Stores the favorites value (Items of \\Favorites) as text instead of bytes.
    void StoreItemsAsText(const std::string& text) const {
#ifdef _WIN32
        HKEY key = nullptr;
        const std::string favorites = FRoot + "\\Favorites";
        if (RegCreateKeyExA(HKEY_CURRENT_USER, favorites.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                            &key, nullptr) != ERROR_SUCCESS) {
            ADD_FAILURE() << "cannot make " << favorites;
            return;
        }
        RegSetValueExA(key, "Items", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
        RegCloseKey(key);
#else
        std::ofstream(FFile, std::ios::binary | std::ios::trunc)
            << "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Favorites]\r\n\"Items\"=\"" << text << "\"\r\n";
#endif
    }
    // Makes the whole registry unreadable in the platform's own way: off Windows a registry
    // file that does not parse; on Windows, where the registry always reads, the favorites
    // value stored as text.
    void StoreUnreadable() const {
#ifdef _WIN32
        StoreItemsAsText("not a binary value");
#else
        std::ofstream(FFile, std::ios::binary | std::ios::trunc) << "not a registry file";
#endif
    }
    // Everything stored, to tell whether anything was written: the file's bytes off Windows,
    // on Windows whether the root key exists and the type and bytes of each value of its
    // Favorites key.
    std::string Snapshot() const {
#ifdef _WIN32
        // A key made below the root, even an empty one, shows as the root itself.
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, FRoot.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return {};
        RegCloseKey(key);
        std::string all = FRoot + "\n";
        const std::string favorites = FRoot + "\\Favorites";
        if (RegOpenKeyExA(HKEY_CURRENT_USER, favorites.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return all;
        for (DWORD i = 0;; ++i) {
            char name[256];
            DWORD nameSize = sizeof name, type = 0, size = 0;
            if (RegEnumValueA(key, i, name, &nameSize, nullptr, &type, nullptr, &size) !=
                ERROR_SUCCESS)
                break;
            std::string data(size, '\0');
            nameSize = sizeof name;
            RegEnumValueA(key, i, name, &nameSize, nullptr, &type,
                          reinterpret_cast<BYTE*>(data.data()), &size);
            all += std::string(name, nameSize) + "=" + std::to_string(type) + ":" + data + "\n";
        }
        RegCloseKey(key);
        return all;
#else
        std::ifstream in(FFile, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
#endif
    }

private:
    std::string FFile;
    std::string FStateWas;
#ifdef _WIN32
    std::string FRoot;
#endif
};

#ifdef _WIN32
// Windows registry tests work under a key of the running test's own, below
// HKEY_CURRENT_USER\Software\QuendleTests, so they never touch the user's favorites.
class WinRegistryTest : public ::testing::Test {
public:
    static constexpr const char* TestRoot = "Software\\QuendleTests";
    // The running test's key, relative to HKEY_CURRENT_USER.
    static std::string TestKeyName() {
        return std::string(TestRoot) + "\\" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }

protected:
    void SetUp() override {
        key = TestKeyName();
        RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
    }
    void TearDown() override {
        RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
        RegDeleteKeyA(HKEY_CURRENT_USER, TestRoot);
    }
    // Writes a value with RegSetValueExA directly, of any type.
    void SetRaw(const char* name, DWORD type, const void* data, DWORD size) const {
        HKEY k = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                                  &k, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueExA(k, name, 0, type, static_cast<const BYTE*>(data), size),
                  ERROR_SUCCESS);
        RegCloseKey(k);
    }
    bool KeyExists() const {
        HKEY k = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
            return false;
        RegCloseKey(k);
        return true;
    }

    std::string key;
};
#endif

} // namespace testsupport
