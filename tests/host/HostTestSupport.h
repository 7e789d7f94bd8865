// Favorites in a private registry file, for the tests that load the real packages.
#pragma once

#include "TestSupport.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PrivateRegistryTest : public ::testing::Test {
protected:
    // Points this process, and packages loaded into it or started from it, at a registry of
    // the test's own.
    void SetUp() override;
    void TearDown() override;

    // Stores the sample favorites over examples/SampleProject.
    void StoreSampleFavorites();
    // Stores raw bytes as the favorites value.
    void StoreBytes(const std::vector<std::uint8_t>& bytes);
    // Everything stored, to tell whether anything was written.
    std::string RegistryContent() const { return registry->Snapshot(); }
    // The arguments that name the registry to the shell (none on Windows).
    QStringList RegistryArguments() const;
    // The records stored now, in stored order.
    std::vector<std::string> StoredRecords() const;

    QTemporaryDir dir;
    std::unique_ptr<testsupport::ScopedTestRegistry> registry;
};

// The sample favorites' records, sorted.
std::vector<std::string> SampleRecords();
// The Favorites menu they give, as --dump-menu prints it.
extern const char* const SampleFavoritesMenu;
