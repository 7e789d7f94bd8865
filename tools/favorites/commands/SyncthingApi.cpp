#include "SyncthingApi.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <tinyxml2.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace syncthing {

namespace {

namespace fs = std::filesystem;

// Long enough for a Syncthing that saves its configuration, short enough for a user to wait.
constexpr long ConnectTimeoutMs = 3000;
constexpr long RequestTimeoutMs = 8000;

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// $NAME when it is set, else HOME/fallback.
fs::path XdgFolder(const char* name, const char* fallback) {
    const std::string value = Environment(name);
    return value.empty() ? fs::path(Environment("HOME")) / fallback : fs::path(value);
}

std::string Trimmed(const char* text) {
    std::string s = text ? text : "";
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

bool IsLoopbackHost(std::string host) {
    if (host == "localhost")
        return true;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    unsigned char address[16] = {};
    if (::inet_pton(AF_INET, host.c_str(), address) == 1)
        return address[0] == 127;
    const unsigned char loopback6[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    return ::inet_pton(AF_INET6, host.c_str(), address) == 1 &&
           std::equal(address, address + 16, loopback6);
}

using UrlHandle = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

// The host of an http or https URL; raises Error for anything else.
std::string UrlHost(const std::string& url) {
    const UrlHandle handle(curl_url(), curl_url_cleanup);
    char* scheme = nullptr;
    char* host = nullptr;
    const bool parsed = handle &&
                        curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
                        curl_url_get(handle.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
                        curl_url_get(handle.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK;
    const std::string schemeText = scheme ? scheme : "", hostText = host ? host : "";
    curl_free(scheme);
    curl_free(host);
    if (!parsed || (schemeText != "http" && schemeText != "https"))
        throw Error("\"" + url + "\" is no http or https URL of Syncthing's GUI");
    return hostText;
}

std::string Where(const Gui& gui) {
    return gui.UnixSocket.empty() ? gui.Url : "the socket " + gui.UnixSocket;
}

void GlobalInit() {
    static const CURLcode init = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (init != CURLE_OK)
        throw Error(std::string("libcurl cannot start: ") + curl_easy_strerror(init));
}

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* into) {
    static_cast<std::string*>(into)->append(data, size * count);
    return size * count;
}

} // namespace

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
    result.Loopback = IsLoopbackHost(UrlHost(result.Url));
    return result;
}

Gui FindGui(const std::string& home) {
    const std::vector<fs::path> candidates = ConfigCandidates(home);
    std::string looked;
    for (const fs::path& candidate : candidates) {
        std::error_code ec;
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
    gui.Loopback = IsLoopbackHost(UrlHost(whole));
    gui.Url = whole;
    gui.UnixSocket.clear();
}

std::string PathSegment(const std::string& text) {
    GlobalInit();
    char* escaped = curl_easy_escape(nullptr, text.c_str(), static_cast<int>(text.size()));
    if (!escaped)
        throw Error("libcurl cannot escape \"" + text + "\"");
    std::string segment = escaped;
    curl_free(escaped);
    return segment;
}

Client::Client(Gui gui) : FGui(std::move(gui)) {
    GlobalInit();
}

nlohmann::json Client::Get(const std::string& path) const {
    return Request("GET", path, nullptr);
}

nlohmann::json Client::Send(const std::string& method, const std::string& path,
                            const nlohmann::json& body) const {
    const std::string text = body.dump();
    return Request(method, path, &text);
}

nlohmann::json Client::Request(const std::string& method, const std::string& path,
                               const std::string* body) const {
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(),
                                                                   curl_easy_cleanup);
    if (!curl)
        throw Error("libcurl cannot start a request");
    CURL* c = curl.get();
    curl_slist* headers = curl_slist_append(nullptr, ("X-API-Key: " + FGui.ApiKey).c_str());
    headers = curl_slist_append(headers, "Content-Type: application/json");
    const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(
        headers, curl_slist_free_all);
    std::string answer;
    char error[CURL_ERROR_SIZE] = {};
    const std::string url = FGui.Url + path;
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (body) {
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, body->data());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(body->size()));
    }
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, ConnectTimeoutMs);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, RequestTimeoutMs);
    if (!FGui.UnixSocket.empty())
        curl_easy_setopt(c, CURLOPT_UNIX_SOCKET_PATH, FGui.UnixSocket.c_str());
    if (FGui.Loopback) {
        // This machine's own Syncthing: no proxy in between, and its certificate is the
        // self-signed one it made for itself, which no authority vouches for.
        curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 0L);
    }
    if (const CURLcode rc = curl_easy_perform(c); rc != CURLE_OK)
        throw Error("Syncthing does not answer at " + Where(FGui) + " (" +
                    (error[0] ? std::string(error) : curl_easy_strerror(rc)) + ")");
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (status == 401 || status == 403)
        throw Error("Syncthing at " + Where(FGui) + " refuses the API key of " +
                    (FGui.Config.empty() ? std::string("its configuration") : FGui.Config) +
                    " (HTTP " + std::to_string(status) + ")");
    if (status < 200 || status >= 300)
        throw Error("Syncthing at " + Where(FGui) + " answers " + method + " " + path +
                    " with HTTP " + std::to_string(status) + ": " +
                    Trimmed(answer.substr(0, answer.find('\n')).c_str()));
    if (Trimmed(answer.c_str()).empty())
        return nullptr;
    nlohmann::json json = nlohmann::json::parse(answer, nullptr, false);
    if (json.is_discarded())
        throw Error("Syncthing at " + Where(FGui) + " answers " + method + " " + path +
                    " with no JSON");
    return json;
}

} // namespace syncthing
