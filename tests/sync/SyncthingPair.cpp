/*
 * Runs two Syncthing instances, machines a and b, each with its own home whose share folder holds
 * the registry file HKEY_CURRENT_USER.reg. The constructor generates each instance's keys and
 * device id and runs favorites sync init, while Start picks loopback ports, writes both configs so
 * each instance dials the other, launches them and waits until they are connected. Every later
 * check talks to an instance only through Rest, using that machine's GUI port and API key. Any
 * failure becomes a std::runtime_error through Fail, carrying both logs' tails, and Start catches
 * it to retry on fresh ports.
 */
#include "SyncthingPair.h"

#include "RegFile.h"

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace synctest {

namespace {

using testsupport::ChildProcess;
using testsupport::EnvChanges;
using testsupport::RunProgram;

// A loopback port free now. Another test may take it before Syncthing does; Start() checks
// that the instance it reaches is its own and starts again on other ports if not.
int FreePort() {
    // sin_port is left zero by the value-initialisation, so bind lets the kernel choose a free
    // port and getsockname reads back which one it chose.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &size) != 0) {
        // On any failure the socket, if one was opened, is closed before the throw; the
        // runtime_error reaches Start's retry when this runs inside StartOnce.
        if (s >= 0)
            ::close(s);
        throw std::runtime_error("no free loopback port");
    }
    ::close(s);
    // sin_port is in network byte order; ntohs turns it into the number written into the config.
    return ntohs(addr.sin_port);
}

// The API key is a fixed prefix plus 24 characters, each chosen by taking a fresh random_device
// value modulo 36 to index the alphabet literal.
std::string RandomKey() {
    std::random_device random;
    std::string key = "quendle-";
    for (int i = 0; i < 24; ++i)
        key += "0123456789abcdefghijklmnopqrstuvwxyz"[random() % 36];
    return key;
}

// A missing or unopenable file inserts no characters, so the result is an empty string; Items
// treats that as not there yet.
std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// What Syncthing is started with: the machine's HOME, no upgrades, no default folder, no
// monitor process (so the pid is Syncthing's own), and no proxy between it and the loopback.
EnvChanges SyncthingEnv(const Machine& m) {
    // Starting from the machine's own environment keeps Syncthing's home and XDG folders inside
    // that machine's folder.
    EnvChanges env = m.Env();
    env["STNOUPGRADE"] = "1";
    env["STNODEFAULTFOLDER"] = "1";
    env["STNORESTART"] = "1";
    // Without it 1.19 runs a monitor process above Syncthing even with --no-restart, and a
    // SIGKILL of that pid would leave Syncthing itself running.
    env["STMONITORED"] = "yes";
    // Clearing these keeps the GUI address and API key coming from config.xml alone, as Rest
    // expects, and keeps a proxy from the runner's environment off the loopback traffic.
    for (const char* name : {"STGUIADDRESS", "STGUIAPIKEY", "all_proxy", "ALL_PROXY", "http_proxy",
                             "https_proxy", "HTTP_PROXY", "HTTPS_PROXY"})
        env[name] = std::nullopt;
    return env;
}

// libcurl write callback: it appends each chunk to the std::string given as CURLOPT_WRITEDATA.
// Returning any count other than size * count would make curl abort the transfer.
size_t AppendBody(char* data, size_t size, size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

} // namespace

// Searches PATH in order, with an empty entry meaning the current folder and "/usr/bin:/bin" used
// when PATH is unset. It returns the first executable candidate, or an empty string, which callers
// test with empty().
std::string ProgramOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const fs::path candidate = fs::path(folder.empty() ? "." : folder) / name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return {};
}

// Every program run for a machine gets this environment, so HOME and the XDG folders point inside
// its home and two machines never share configuration. QUARVEL_REGISTRY names this machine's file,
// and the nullopt entry keeps the runner's QUARVEL_REGISTRY_ROOT from reaching the program.
testsupport::EnvChanges Machine::Env() const {
    return {
        {"HOME", home.string()},
        {"XDG_CONFIG_HOME", (home / ".config").string()},
        {"XDG_STATE_HOME", (home / ".local/state").string()},
        {"XDG_DATA_HOME", (home / ".local/share").string()},
        {"XDG_CACHE_HOME", (home / ".cache").string()},
        {"XDG_RUNTIME_DIR", (home / "run").string()},
        {"QUARVEL_REGISTRY", registry.string()},
        {"QUARVEL_REGISTRY_ROOT", std::nullopt},
    };
}

// Only entries directly in share count, never those in backups, and the list is sorted so callers
// get a stable order.
std::vector<fs::path> Machine::ConflictCopies() const {
    // Matched here rather than by the runtime's IsConflictCopyName, which the fold uses: a copy
    // that the runtime failed to recognise must still be seen left over.
    std::vector<fs::path> copies;
    std::error_code ignored;
    // For HKEY_CURRENT_USER.reg the prefix is "HKEY_CURRENT_USER.sync-conflict-" and the ending
    // ".reg", which matches a name such as
    // HKEY_CURRENT_USER.sync-conflict-20240102-030405-ABCDEFG.reg.
    const std::string prefix = registry.stem().string() + ".sync-conflict-";
    const std::string ext = registry.extension().string();
    // With the error_code overload, a share folder that does not exist yields an empty list
    // instead of throwing.
    for (const auto& entry : fs::directory_iterator(share, ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix) && name.ends_with(ext))
            copies.push_back(entry.path());
    }
    std::sort(copies.begin(), copies.end());
    return copies;
}

SyncthingPair::SyncthingPair(const fs::path& root, const std::string& favorites) {
    // As a function-local static, curl_global_init runs once per process even though each test
    // builds its own pair; a failed init stays failed for every later pair.
    static const bool curlReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!curlReady)
        throw std::runtime_error("libcurl did not initialise");
    const std::string program = SyncthingProgram();
    if (program.empty())
        throw std::runtime_error("syncthing is not on PATH");
    // Runs in order for each machine: folders, syncthing generate, device id, then favorites sync
    // init. No instance is started here; that waits for Start.
    for (int i = 0; i < 2; ++i) {
        Machine& m = FMachines[i];
        m.name = i == 0 ? "a" : "b";
        m.home = root / m.name;
        m.share = m.home / "share";
        m.registry = m.share / "HKEY_CURRENT_USER.reg";
        m.apiKey = RandomKey();
        // .stfolder is Syncthing's folder marker; without it the instance would refuse to use
        // share as the folder path.
        fs::create_directories(m.share / ".stfolder");
        fs::create_directories(m.home / "run");
        // This folder is the machine's XDG_RUNTIME_DIR, which must be accessible to its owner
        // alone.
        fs::permissions(m.home / "run", fs::perms::owner_all, fs::perm_options::replace);
        const fs::path st = m.home / "syncthing";
        // generate writes the keys and a first config into home/syncthing; WriteConfig replaces
        // that config on every start attempt.
        const auto generated = RunProgram({program, "generate", "--home=" + st.string(),
                                           "--no-default-folder", "--skip-port-probing"},
                                          {.env = SyncthingEnv(m), .output = root / (m.name + "-generate")}, 60s);
        if (generated.status != 0)
            Fail("syncthing generate failed: " + generated.out + generated.err);
        const auto id = RunProgram({program, "serve", "--home=" + st.string(), "--device-id"},
                                   {.env = SyncthingEnv(m), .output = root / (m.name + "-device-id")}, 60s);
        // Keeps only the first line of output. Anything other than exactly 63 characters, or a
        // nonzero status, counts as failure.
        m.deviceId = id.out.substr(0, id.out.find_first_of("\r\n"));
        if (id.status != 0 || m.deviceId.size() != 63)
            Fail("no device id: " + id.out + id.err);
        // Prepares each machine's registry before the two are connected, so the tests' before
        // steps can run before or after Start.
        const auto init = RunProgram({favorites, "--registry", m.registry.string(), "sync", "init"},
                                     {.env = m.Env(), .output = root / (m.name + "-sync-init")}, 60s);
        if (init.status != 0)
            Fail("favorites sync init failed: " + init.out + init.err);
    }
}

SyncthingPair::~SyncthingPair() {
    Stop();
}

void SyncthingPair::WriteConfig(const Machine& self, const Machine& other) const {
    std::string config = R"(<configuration version="36">
    <folder id="@FOLDER@" label="favorites" path="@SHARE@" type="sendreceive"
            rescanIntervalS="3600" fsWatcherEnabled="true" fsWatcherDelayS="1">
        <device id="@SELF@"></device>
        <device id="@OTHER@"></device>
        <maxConflicts>10</maxConflicts>
    </folder>
    <device id="@SELF@" name="@SELFNAME@"><address>dynamic</address></device>
    <device id="@OTHER@" name="@OTHERNAME@">
        <address>tcp://127.0.0.1:@OTHERLISTEN@</address>
        <paused>false</paused>
    </device>
    <gui enabled="true" tls="false">
        <address>127.0.0.1:@GUI@</address>
        <apikey>@APIKEY@</apikey>
    </gui>
    <options>
        <listenAddress>tcp://127.0.0.1:@LISTEN@</listenAddress>
        <globalAnnounceServer></globalAnnounceServer>
        <globalAnnounceEnabled>false</globalAnnounceEnabled>
        <localAnnounceEnabled>false</localAnnounceEnabled>
        <relaysEnabled>false</relaysEnabled>
        <natEnabled>false</natEnabled>
        <stunKeepaliveStartS>0</stunKeepaliveStartS>
        <stunKeepaliveMinS>0</stunKeepaliveMinS>
        <stunServer></stunServer>
        <urAccepted>-1</urAccepted>
        <urURL></urURL>
        <crashReportingEnabled>false</crashReportingEnabled>
        <crashReportingURL></crashReportingURL>
        <autoUpgradeIntervalH>0</autoUpgradeIntervalH>
        <releasesURL></releasesURL>
        <startBrowser>false</startBrowser>
        <announceLANAddresses>false</announceLANAddresses>
        <reconnectionIntervalS>5</reconnectionIntervalS>
    </options>
</configuration>
)";
    const std::pair<std::string, std::string> fields[] = {
        {"@FOLDER@", FolderId},
        {"@SHARE@", self.share.string()},
        {"@SELFNAME@", self.name},
        {"@OTHERNAME@", other.name},
        {"@SELF@", self.deviceId},
        {"@OTHER@", other.deviceId},
        {"@OTHERLISTEN@", std::to_string(other.listenPort)},
        {"@LISTEN@", std::to_string(self.listenPort)},
        {"@GUI@", std::to_string(self.guiPort)},
        {"@APIKEY@", self.apiKey},
    };
    // The inner loop replaces every occurrence of a field; @SELF@ and @OTHER@, for example, each
    // appear twice.
    for (const auto& [field, value] : fields)
        for (std::size_t at; (at = config.find(field)) != std::string::npos;)
            config.replace(at, field.size(), value);
    // trunc overwrites whatever generate or an earlier attempt left in config.xml.
    std::ofstream out(self.home / "syncthing/config.xml", std::ios::binary | std::ios::trunc);
    if (!(out << config).flush())
        Fail("cannot write the config of " + self.name);
}

// Allows up to three attempts. A runtime_error from StartOnce or WaitConnected, including one
// thrown by Fail, stops both instances and tries again on new ports; the third failure is rethrown
// to the test.
void SyncthingPair::Start() {
    for (int attempt = 1;; ++attempt) {
        try {
            StartOnce();
            WaitConnected(true);
            return;
        } catch (const std::runtime_error&) {
            // A port taken by another test between FreePort() and the start: other ports.
            Stop();
            if (attempt == 3)
                throw;
        }
    }
}

// Every attempt picks fresh ports, and both configs are written before either instance starts,
// because each config names the other machine's listen port.
void SyncthingPair::StartOnce() {
    for (Machine& m : FMachines) {
        m.guiPort = FreePort();
        m.listenPort = FreePort();
    }
    WriteConfig(A(), B());
    WriteConfig(B(), A());
    for (int i = 0; i < 2; ++i) {
        const Machine& m = FMachines[i];
        FProcesses[i].emplace(std::vector<std::string>{SyncthingProgram(), "serve",
                                                       "--home=" + (m.home / "syncthing").string(),
                                                       "--no-browser", "--no-restart",
                                                       "--logflags=3"},
                              testsupport::StartOptions{.env = SyncthingEnv(m),
                                                        .output = m.home / "syncthing-log"});
    }
    // Waits until each instance answers with our key and lists our listen address among its
    // listeners. An error reported on that listener fails at once, which Start turns into another
    // attempt.
    for (Machine& m : FMachines) {
        // Our own instance answers our key, on our listen address.
        const std::string listen = "tcp://127.0.0.1:" + std::to_string(m.listenPort);
        WaitFor(m.name + "'s REST API and listener", [&] {
            if (!Responds(m))
                return false;
            const auto status = nlohmann::json::parse(Rest(m, "GET", "/rest/system/status"));
            const auto& listeners =
                status.value("connectionServiceStatus", nlohmann::json::object());
            if (!listeners.contains(listen))
                return false;
            if (!listeners[listen].value("error", nlohmann::json()).is_null())
                Fail(listen + ": " + listeners[listen]["error"].dump());
            return true;
        });
    }
}

bool SyncthingPair::Responds(const Machine& m) {
    // The machine is found by its address, so m must be one of FMachines; any other Machine maps
    // to index 1.
    const int i = &m == &FMachines[0] ? 0 : 1;
    // A process that has ended fails at once instead of being waited on until the bound runs out.
    if (!FProcesses[i] || !FProcesses[i]->Running())
        Fail("syncthing of " + m.name + " is not running");
    try {
        return Rest(m, "GET", "/rest/system/ping").find("pong") != std::string::npos;
    } catch (const std::runtime_error& e) {
        // Another program on the port answers but does not take our key.
        if (std::string(e.what()).find("HTTP 40") != std::string::npos)
            throw;
        return false; // not listening yet
    }
}

void SyncthingPair::Stop() {
    for (auto& p : FProcesses)
        p.reset();
}

// Only A's config entry for B is changed.
void SyncthingPair::SetPaused(bool paused) {
    // A alone pauses B: when both unpaused at once, a dial that met the other side still
    // paused hung in Syncthing's hello exchange for its 20 s timeout.
    Rest(A(), "PATCH", "/rest/config/devices/" + B().deviceId,
         paused ? R"({"paused":true})" : R"({"paused":false})");
}

void SyncthingPair::Disconnect() {
    SetPaused(true);
    WaitConnected(false);
}

void SyncthingPair::Reconnect() {
    SetPaused(false);
    WaitConnected(true);
}

// Both directions must agree, each read from its own side's /rest/system/connections; a missing
// entry for the other device counts as not connected.
void SyncthingPair::WaitConnected(bool connected, std::chrono::milliseconds bound) {
    WaitFor(
        connected ? "the machines to connect" : "the machines to disconnect",
        [&] {
            for (const auto& [self, other] : {std::pair{&A(), &B()}, std::pair{&B(), &A()}}) {
                const auto all =
                    nlohmann::json::parse(Rest(*self, "GET", "/rest/system/connections"));
                const auto& c = all["connections"].value(other->deviceId, nlohmann::json::object());
                if (c.value("connected", false) != connected)
                    return false;
            }
            return true;
        },
        bound);
}

// Each request waits for its scan to finish before the polling below begins.
void SyncthingPair::WaitInSync(std::chrono::milliseconds bound) {
    // A scan request returns once the scan is done, so local changes are known at once.
    for (const Machine& m : FMachines)
        Rest(m, "POST", "/rest/db/scan?folder=" + FolderId);
    WaitFor(
        "both folders in sync",
        [&] {
            for (const auto& [self, other] : {std::pair{&A(), &B()}, std::pair{&B(), &A()}}) {
                const auto status =
                    nlohmann::json::parse(Rest(*self, "GET", "/rest/db/status?folder=" + FolderId));
                // needTotalItems defaults to 1, so a reply without the field counts as not in
                // sync.
                if (status.value("state", "") != "idle" || status.value("needTotalItems", 1) != 0)
                    return false;
                const auto completion = nlohmann::json::parse(
                    Rest(*self, "GET",
                         "/rest/db/completion?folder=" + FolderId + "&device=" + other->deviceId));
                // The defaults of 0.0 and 1 likewise make a missing field count as incomplete.
                if (completion.value("completion", 0.0) < 100.0 ||
                    completion.value("needItems", 1) != 0)
                    return false;
            }
            return true;
        },
        bound);
}

// Returns the bytes of the Items value under HKEY_CURRENT_USER\Favorites, or nullopt when the file
// is empty, fails to parse, or lacks that value.
std::optional<std::vector<std::uint8_t>> SyncthingPair::Items(const fs::path& registry) {
    const std::string text = ReadText(registry);
    if (text.empty())
        return std::nullopt;
    try {
        const TRegDocument document = ParseRegFile(
            std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        if (const TRegValue* items = document.FindValue("HKEY_CURRENT_USER\\Favorites", "Items"))
            return items->Data;
    } catch (...) {
        // Half-written or being replaced: not there yet.
    }
    return std::nullopt;
}

void SyncthingPair::WaitSameItems(std::chrono::milliseconds bound) {
    WaitFor(
        "both registry files to hold the same Items",
        [&] {
            // Both files must hold the value, so two nullopts never count as the same.
            const auto a = Items(A().registry), b = Items(B().registry);
            return a && b && *a == *b;
        },
        bound);
}

// Builds a fresh curl handle for each call and frees it before returning or throwing, so nothing
// is shared between calls.
std::string SyncthingPair::Rest(const Machine& m, const std::string& method,
                                const std::string& path, const std::string& body) {
    CURL* curl = curl_easy_init();
    if (!curl)
        Fail("curl_easy_init failed");
    std::string response;
    const std::string url = "http://127.0.0.1:" + std::to_string(m.guiPort) + path;
    curl_slist* headers = curl_slist_append(nullptr, ("X-API-Key: " + m.apiKey).c_str());
    headers = curl_slist_append(headers, "Content-Type: application/json");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // A NOPROXY of "*" bypasses every proxy, and the protocol list limits the transfer to plain
    // http.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // CUSTOMREQUEST sets the verb while POSTFIELDS supplies the body for PATCH and POST. body is a
    // reference argument, so it outlives curl_easy_perform.
    if (method != "GET")
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 2000L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, 30000L);
    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    // Read before cleanup; status stays 0 when no reply arrived.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    // A transport error is reported first, then any status outside 200–299, with the reply text
    // attached.
    if (rc != CURLE_OK)
        throw std::runtime_error(method + " " + url + ": " + curl_easy_strerror(rc));
    if (status < 200 || status > 299)
        throw std::runtime_error(method + " " + url + ": HTTP " + std::to_string(status) + " " +
                                 response);
    return response;
}

// Asks only for the folder's top level, accepts either an array of entries or an object keyed by
// name, and sorts the names so they compare with a fixed list.
std::vector<std::string> SyncthingPair::IndexedFiles(const Machine& m) {
    const auto tree =
        nlohmann::json::parse(Rest(m, "GET", "/rest/db/browse?folder=" + FolderId + "&levels=0"));
    std::vector<std::string> names;
    if (tree.is_array()) {
        for (const auto& entry : tree)
            names.push_back(entry.value("name", ""));
    } else {
        for (const auto& [name, entry] : tree.items())
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Keeps only the last 3000 bytes of the log, or all of it when shorter.
std::string SyncthingPair::LogTail(const Machine& m) const {
    const std::string log = ReadText(m.home / "syncthing-log.out");
    const std::size_t from = log.size() > 3000 ? log.size() - 3000 : 0;
    return log.substr(from);
}

// Log tails are added only for machines whose device id is already known, that is, once generate
// and the device-id step have succeeded.
void SyncthingPair::Fail(const std::string& what) const {
    std::string message = what;
    for (const Machine& m : FMachines)
        if (!m.deviceId.empty())
            message += "\n--- syncthing of " + m.name + " (last lines) ---\n" + LogTail(m);
    throw std::runtime_error(message);
}

} // namespace synctest
