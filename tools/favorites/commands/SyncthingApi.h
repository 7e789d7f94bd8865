// The local Syncthing as `favorites sync` talks to it: where its GUI listens and its API key,
// read from its own config.xml, and JSON requests to its REST API (version 1.19 and later)
// with bounded waits. Built off Windows only, where the registry is a file Syncthing can share.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace syncthing {

// Syncthing could not be found, read or reached; the message is one line for the user.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where one Syncthing's REST API answers.
struct Gui {
    std::string Url;        // "http://127.0.0.1:8384", without a trailing '/'
    std::string UnixSocket; // the socket the GUI listens on instead of a port (Url's host unused)
    std::string ApiKey;
    bool Loopback = false; // on this machine: its self-signed certificate is taken unchecked
    std::string Config;    // the config.xml it was read from
};

// The config.xml files this user's Syncthing may keep, in the order Syncthing looks: `home`
// alone when given; else $STHOMEDIR, $XDG_CONFIG_HOME/syncthing (~/.config/syncthing), and
// $XDG_STATE_HOME/syncthing (~/.local/state/syncthing), where releases after 1.19 keep it.
std::vector<std::filesystem::path> ConfigCandidates(const std::string& home);
// The GUI of a config.xml: its first address as a URL (the wildcard hosts as loopback, as
// Syncthing's own links do), https when the GUI uses TLS, and the API key. Raises Error naming
// the file when it cannot be read, or the GUI is disabled or has no address or key.
Gui ReadGui(const std::filesystem::path& configXml);
// ReadGui of the first candidate that exists; raises Error naming where it looked.
Gui FindGui(const std::string& home);
// Points gui at `url` ("host:port" takes the configured scheme); the key stays the config's.
// Raises Error for a URL libcurl cannot parse.
void UseUrl(Gui& gui, const std::string& url);

// The text as one segment, or one query value, of a URL's path: percent-encoded.
std::string PathSegment(const std::string& text);

// Requests to one Syncthing's REST API. Each raises Error when Syncthing does not answer
// within a few seconds, refuses the key, answers with an HTTP error or with no JSON.
class Client {
public:
    explicit Client(Gui gui);

    nlohmann::json Get(const std::string& path) const;
    // PUT, PATCH or POST of a JSON body; returns what Syncthing answered (null when nothing).
    nlohmann::json Send(const std::string& method, const std::string& path,
                        const nlohmann::json& body) const;
    const Gui& Target() const { return FGui; }

private:
    nlohmann::json Request(const std::string& method, const std::string& path,
                           const std::string* body) const;
    Gui FGui;
};

} // namespace syncthing
