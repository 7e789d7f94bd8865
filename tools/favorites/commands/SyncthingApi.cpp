/*
 * Finds the local Syncthing's GUI and talks to its REST API in JSON. ConfigCandidates lists the
 * config.xml paths to try, FindGui reads the first that exists through ReadGui into a Gui (URL or
 * socket, API key, whether it is on this machine), and UseUrl may then point that Gui elsewhere.
 * Client sends each request through libcurl, which is opened with dlopen on first use and kept in
 * one function-local static that every libcurl call goes through. Client's constructor loads it at
 * once, so a missing libcurl fails before any request.
 */
#include "SyncthingApi.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <dlfcn.h>
#include <tinyxml2.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace syncthing {

namespace {

namespace fs = std::filesystem;

// Long enough for a Syncthing that saves its configuration, short enough for a user to wait.
constexpr long ConnectTimeoutMs = 3000;
// A bound on the whole transfer, connecting included, not only on the answer.
constexpr long RequestTimeoutMs = 8000;

// An unset variable and an empty one both give "".
std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// $NAME when it is set, else HOME/fallback.
fs::path XdgFolder(const char* name, const char* fallback) {
    // An empty value counts as unset: with XDG_CONFIG_HOME empty and HOME=/home/u,
    // ("XDG_CONFIG_HOME", ".config") gives /home/u/.config.
    const std::string value = Environment(name);
    return value.empty() ? fs::path(Environment("HOME")) / fallback : fs::path(value);
}

// A null or all-blank text gives "". "  abc\n" has first=2 and last=4, so substr(2, 3) is "abc".
std::string Trimmed(const char* text) {
    std::string s = text ? text : "";
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// Takes the host by value so it can strip the brackets of an IPv6 literal: "[::1]" becomes "::1".
// Any 127.x.x.x address counts, but of IPv6 only ::1. No name other than "localhost" is resolved,
// so every other name is false.
bool IsLoopbackHost(std::string host) {
    if (host == "localhost")
        return true;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    // 16 bytes hold both an IPv4 address (4 bytes) and an IPv6 one.
    unsigned char address[16] = {};
    if (::inet_pton(AF_INET, host.c_str(), address) == 1)
        return address[0] == 127;
    const unsigned char loopback6[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    return ::inet_pton(AF_INET6, host.c_str(), address) == 1 &&
           std::equal(address, address + 16, loopback6);
}

// libcurl, loaded when the tool first talks to Syncthing rather than linked: linked, it brings
// some thirty libraries into every run of the tool, which would start several times slower
// for a command that few runs use.
struct TCurl {
    decltype(&::curl_global_init) global_init;
    decltype(&::curl_easy_strerror) easy_strerror;
    decltype(&::curl_easy_escape) easy_escape;
    decltype(&::curl_free) free;
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_perform) easy_perform;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
    decltype(&::curl_url) url;
    decltype(&::curl_url_cleanup) url_cleanup;
    decltype(&::curl_url_set) url_set;
    decltype(&::curl_url_get) url_get;
};

// Tries the two sonames in order. RTLD_NOW resolves all symbols at load, so a broken library fails
// here and not in mid-request. RTLD_LOCAL keeps its symbols out of the global namespace.
TCurl LoadCurl() {
    void* library = nullptr;
    for (const char* name : {"libcurl.so.4", "libcurl-gnutls.so.4"})
        if ((library = ::dlopen(name, RTLD_NOW | RTLD_LOCAL)))
            break;
    if (!library)
        throw Error(std::string("talking to Syncthing needs libcurl (Debian's libcurl4): ") +
                    ::dlerror());
    // The pointer type is taken from the member itself, so each cast matches the declaration that
    // curl.h gives that function.
    const auto load = [library](auto& function, const char* name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(library, name));
        if (!function)
            throw Error(std::string("the libcurl found lacks ") + name);
    };
    TCurl c{};
    load(c.global_init, "curl_global_init");
    load(c.easy_strerror, "curl_easy_strerror");
    load(c.easy_escape, "curl_easy_escape");
    load(c.free, "curl_free");
    load(c.easy_init, "curl_easy_init");
    load(c.easy_cleanup, "curl_easy_cleanup");
    load(c.easy_setopt, "curl_easy_setopt");
    load(c.easy_perform, "curl_easy_perform");
    load(c.easy_getinfo, "curl_easy_getinfo");
    load(c.slist_append, "curl_slist_append");
    load(c.slist_free_all, "curl_slist_free_all");
    load(c.url, "curl_url");
    load(c.url_cleanup, "curl_url_cleanup");
    load(c.url_set, "curl_url_set");
    load(c.url_get, "curl_url_get");
    return c;
}

// The loaded library, set up once; stays loaded for the life of the process.
const TCurl& Curl() {
    // Initialised once, and thread-safely, by the language's rule for local statics. If LoadCurl
    // or global_init throws, the static stays uninitialised and the next call tries again.
    static const TCurl curl = [] {
        const TCurl loaded = LoadCurl();
        if (const CURLcode init = loaded.global_init(CURL_GLOBAL_DEFAULT); init != CURLE_OK)
            throw Error(std::string("libcurl cannot start: ") + loaded.easy_strerror(init));
        return loaded;
    }();
    return curl;
}

using UrlHandle = std::unique_ptr<CURLU, void (*)(CURLU*)>;

// The host of an http or https URL; raises Error for anything else.
std::string UrlHost(const std::string& url) {
    const TCurl& curl = Curl();
    // curl_url may return null. `parsed` tests the handle first, and unique_ptr does not call its
    // deleter on null.
    const UrlHandle handle(curl.url(), curl.url_cleanup);
    char* scheme = nullptr;
    char* host = nullptr;
    const bool parsed = handle &&
                        curl.url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
                        curl.url_get(handle.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
                        curl.url_get(handle.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK;
    // Copied before freeing; curl_free accepts null, so a part that was never fetched is fine.
    const std::string schemeText = scheme ? scheme : "", hostText = host ? host : "";
    curl.free(scheme);
    curl.free(host);
    if (!parsed || (schemeText != "http" && schemeText != "https"))
        throw Error("\"" + url + "\" is no http or https URL of Syncthing's GUI");
    return hostText;
}

// Names the endpoint in error messages: the socket when there is one, since Url's host is then
// only a placeholder.
std::string Where(const Gui& gui) {
    return gui.UnixSocket.empty() ? gui.Url : "the socket " + gui.UnixSocket;
}

// libcurl's write callback. Returning fewer bytes than size * count would make libcurl abort the
// transfer.
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* into) {
    static_cast<std::string*>(into)->append(data, size * count);
    return size * count;
}

} // namespace

// A given home yields its single path even when the file is missing, so FindGui reads it anyway
// and the error names that file.
std::vector<fs::path> ConfigCandidates(const std::string& home) {
    if (!home.empty())
        return {fs::path(home) / "config.xml"};
    std::vector<fs::path> candidates;
    if (const std::string set = Environment("STHOMEDIR"); !set.empty())
        candidates.push_back(fs::path(set) / "config.xml");
    candidates.push_back(XdgFolder("XDG_CONFIG_HOME", ".config") / "syncthing" / "config.xml");
    candidates.push_back(XdgFolder("XDG_STATE_HOME", ".local/state") / "syncthing" / "config.xml");
    return candidates;
}

// A missing "enabled" attribute counts as enabled and a missing "tls" as plain http. Only the
// first <address> and <apikey> elements are read.
Gui ReadGui(const fs::path& configXml) {
    const std::string file = configXml.string();
    tinyxml2::XMLDocument document;
    if (const tinyxml2::XMLError error = document.LoadFile(file.c_str());
        error != tinyxml2::XML_SUCCESS) {
        if (error == tinyxml2::XML_ERROR_FILE_NOT_FOUND)
            throw Error("there is no Syncthing configuration " + file);
        if (error == tinyxml2::XML_ERROR_FILE_COULD_NOT_BE_OPENED ||
            error == tinyxml2::XML_ERROR_FILE_READ_ERROR)
            throw Error("cannot read the Syncthing configuration " + file);
        throw Error("the Syncthing configuration " + file + " is no readable XML (line " +
                    std::to_string(document.ErrorLineNum()) + ": " +
                    tinyxml2::XMLDocument::ErrorIDToName(error) + ")");
    }
    const tinyxml2::XMLElement* config = document.FirstChildElement("configuration");
    const tinyxml2::XMLElement* gui = config ? config->FirstChildElement("gui") : nullptr;
    if (!gui)
        throw Error(file + " holds no <gui> settings of Syncthing");
    if (!gui->BoolAttribute("enabled", true))
        throw Error("Syncthing's GUI, and with it its REST API, is turned off in " + file);
    const tinyxml2::XMLElement* addressElement = gui->FirstChildElement("address");
    const tinyxml2::XMLElement* keyElement = gui->FirstChildElement("apikey");
    Gui result;
    result.Config = file;
    std::string address = Trimmed(addressElement ? addressElement->GetText() : nullptr);
    result.ApiKey = Trimmed(keyElement ? keyElement->GetText() : nullptr);
    if (address.empty())
        throw Error(file + " names no address of Syncthing's GUI");
    if (result.ApiKey.empty())
        throw Error(file + " holds no API key of Syncthing's GUI (set one under Settings, GUI)");
    const std::string scheme = gui->BoolAttribute("tls", false) ? "https://" : "http://";
    // An address starting with '/' is a Unix socket. The URL keeps the scheme with "localhost"
    // only so that requests have a host, and a socket is always on this machine.
    if (address.front() == '/') {
        result.UnixSocket = address;
        result.Url = scheme + "localhost";
        result.Loopback = true;
        return result;
    }
    // Listening on every address: this machine answers on its loopback address.
    if (address.front() == ':')
        address = "127.0.0.1" + address;
    else if (address.starts_with("0.0.0.0:"))
        address = "127.0.0.1" + address.substr(7);
    else if (address.starts_with("[::]:"))
        address = "[::1]" + address.substr(4);
    result.Url = scheme + address;
    // UrlHost also checks that the assembled URL is http or https, raising Error otherwise.
    result.Loopback = IsLoopbackHost(UrlHost(result.Url));
    return result;
}

Gui FindGui(const std::string& home) {
    const std::vector<fs::path> candidates = ConfigCandidates(home);
    std::string looked;
    for (const fs::path& candidate : candidates) {
        std::error_code ec;
        // An exists failure, such as a permission error, is taken as absent. A lone candidate is
        // read even when missing. Otherwise `looked` gathers the paths, e.g. "a/config.xml,
        // b/config.xml".
        if (fs::exists(candidate, ec) || candidates.size() == 1)
            return ReadGui(candidate);
        looked += (looked.empty() ? "" : ", ") + candidate.string();
    }
    throw Error("found no Syncthing configuration (looked for " + looked +
                "; --syncthing-home names Syncthing's folder)");
}

void UseUrl(Gui& gui, const std::string& url) {
    std::string whole = url;
    if (whole.find("://") == std::string::npos)
        whole = gui.Url.substr(0, gui.Url.find("://") + 3) + whole;
    while (whole.size() > 1 && whole.back() == '/')
        whole.pop_back();
    // The host is checked before gui changes, so on Error gui stays as it was.
    gui.Loopback = IsLoopbackHost(UrlHost(whole));
    gui.Url = whole;
    gui.UnixSocket.clear();
}

// Passes the length explicitly, so embedded NULs are escaped too. "a b/c" gives "a%20b%2Fc".
std::string PathSegment(const std::string& text) {
    const TCurl& lib = Curl();
    char* escaped = lib.easy_escape(nullptr, text.c_str(), static_cast<int>(text.size()));
    if (!escaped)
        throw Error("libcurl cannot escape \"" + text + "\"");
    std::string segment = escaped;
    lib.free(escaped);
    return segment;
}

// Loads libcurl now, so a missing or broken library raises Error when the Client is made.
Client::Client(Gui gui) : FGui(std::move(gui)) {
    Curl();
}

nlohmann::json Client::Get(const std::string& path) const {
    return Request("GET", path, nullptr);
}

nlohmann::json Client::Send(const std::string& method, const std::string& path,
                            const nlohmann::json& body) const {
    // `text` lives until Request returns, which libcurl needs: POSTFIELDS does not copy the body.
    const std::string text = body.dump();
    return Request(method, path, &text);
}

nlohmann::json Client::Request(const std::string& method, const std::string& path,
                               const std::string* body) const {
    const TCurl& lib = Curl();
    // A fresh easy handle for each request; none is shared between calls.
    const std::unique_ptr<CURL, void (*)(CURL*)> curl(lib.easy_init(), lib.easy_cleanup);
    if (!curl)
        throw Error("libcurl cannot start a request");
    CURL* c = curl.get();
    // The header list must outlive easy_perform, so it is freed by headerList only when Request
    // returns.
    curl_slist* headers = lib.slist_append(nullptr, ("X-API-Key: " + FGui.ApiKey).c_str());
    headers = lib.slist_append(headers, "Content-Type: application/json");
    const std::unique_ptr<curl_slist, void (*)(curl_slist*)> headerList(
        headers, lib.slist_free_all);
    std::string answer;
    // libcurl writes a detailed message here on failure. When it stays empty, easy_strerror of the
    // code is used instead.
    char error[CURL_ERROR_SIZE] = {};
    const std::string url = FGui.Url + path;
    lib.easy_setopt(c, CURLOPT_URL, url.c_str());
    // Only http and https are allowed, for the first URL and for any redirect.
    lib.easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    lib.easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    // The verb is sent as given. With a body, POSTFIELDS supplies it whatever the method.
    lib.easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (body) {
        lib.easy_setopt(c, CURLOPT_POSTFIELDS, body->data());
        // An explicit size means the body is not measured with strlen.
        lib.easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(body->size()));
    }
    lib.easy_setopt(c, CURLOPT_WRITEFUNCTION, Collect);
    lib.easy_setopt(c, CURLOPT_WRITEDATA, &answer);
    lib.easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    // Stops libcurl from using signals for its timeouts, which would disturb the rest of the
    // process.
    lib.easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    lib.easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, ConnectTimeoutMs);
    lib.easy_setopt(c, CURLOPT_TIMEOUT_MS, RequestTimeoutMs);
    if (!FGui.UnixSocket.empty())
        lib.easy_setopt(c, CURLOPT_UNIX_SOCKET_PATH, FGui.UnixSocket.c_str());
    if (FGui.Loopback) {
        // This machine's own Syncthing: no proxy in between, and its certificate is the
        // self-signed one it made for itself, which no authority vouches for.
        lib.easy_setopt(c, CURLOPT_NOPROXY, "*");
        lib.easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 0L);
        lib.easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 0L);
    }
    if (const CURLcode rc = lib.easy_perform(c); rc != CURLE_OK)
        throw Error("Syncthing does not answer at " + Where(FGui) + " (" +
                    (error[0] ? std::string(error) : lib.easy_strerror(rc)) + ")");
    long status = 0;
    lib.easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    // Both codes are reported as a refused key and name the config.xml it came from.
    if (status == 401 || status == 403)
        throw Error("Syncthing at " + Where(FGui) + " refuses the API key of " +
                    (FGui.Config.empty() ? std::string("its configuration") : FGui.Config) +
                    " (HTTP " + std::to_string(status) + ")");
    // Only the first line of the body is quoted, e.g. "HTTP 404: no such folder".
    if (status < 200 || status >= 300)
        throw Error("Syncthing at " + Where(FGui) + " answers " + method + " " + path +
                    " with HTTP " + std::to_string(status) + ": " +
                    Trimmed(answer.substr(0, answer.find('\n')).c_str()));
    // An empty or blank 2xx answer gives JSON null, as the Send callers expect.
    if (Trimmed(answer.c_str()).empty())
        return nullptr;
    // Parses without exceptions; bad JSON comes back discarded and is turned into this module's
    // Error.
    nlohmann::json json = nlohmann::json::parse(answer, nullptr, false);
    if (json.is_discarded())
        throw Error("Syncthing at " + Where(FGui) + " answers " + method + " " + path +
                    " with no JSON");
    return json;
}

} // namespace syncthing
