/*
 * Keeps each named record as one file in the state folder. Reading treats an absent file as no
 * record and refuses anything that is not a regular file or is larger than SizeLimit. Writing
 * first makes the folder, then replaces the file through AtomicReplace.
 */
#include "MachineState.h"

#include "AtomicReplace.h"
#include "Exception.h"
#include "Paths.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// A record larger than this is no record of ours.
constexpr std::uintmax_t SizeLimit = 1 << 20;

fs::path StateFolder() {
    // Only an absolute XDG_STATE_HOME counts; an unset, empty or relative one falls back to the
    // home folder.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/')
        return fs::path(state) / "Quarvel";
    return fs::path(HomeFolder()) / ".local" / "state" / "Quarvel";
}

} // namespace

std::optional<std::string> ReadMachineState(const std::string& name) {
    const fs::path file = StateFolder() / name;
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    if (status.type() == fs::file_type::not_found)
        return std::nullopt;
    // On failure file_size returns the largest uintmax_t, which exceeds SizeLimit, so a size that
    // cannot be read is refused too.
    if (status.type() != fs::file_type::regular || fs::file_size(file, error) > SizeLimit)
        throw Exception("\"" + file.string() + "\" is no state file");
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    if (!in || !(bytes << in.rdbuf()) || in.bad())
        throw Exception("Cannot read \"" + file.string() + "\"");
    return std::move(bytes).str();
}

void WriteMachineState(const std::string& name, std::string_view bytes) {
    const fs::path folder = StateFolder();
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        throw Exception("Cannot make the folder \"" + folder.string() + "\": " + error.message());
    regfile::AtomicReplace((folder / name).string(), [&](const regfile::TSink& sink) {
        sink(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    });
}
