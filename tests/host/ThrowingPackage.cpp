// A package whose entry point named by $QUENDLE_THROW_IN throws one of the runtime's
// exceptions, so that a test sees it reach the shell's handler across the module boundary.
#define QUENDLE_BUILDING_PACKAGE
#include "Exception.h"
#include "Package.h"

#include <cstdlib>
#include <string>

namespace {

void ThrowIfAsked(const char* entry) {
    const char* asked = std::getenv("QUENDLE_THROW_IN");
    if (asked && std::string(asked) == entry)
        throw Exception(std::string("thrown in the package by ") + entry);
}

constexpr TPackageInfoTable Info{0, nullptr, "throwing package"};

} // namespace

void Initialize(const TPackageHost*) {
    ThrowIfAsked("Initialize");
}
void Finalize() {
    ThrowIfAsked("Finalize");
}
const TPackageInfoTable* GetPackageInfoTable() {
    return &Info;
}
void Register() {
    ThrowIfAsked("Register");
}
