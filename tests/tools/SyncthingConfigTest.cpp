// Where favorites sync finds the local Syncthing's REST API: the GUI's address, scheme and API
// key in its config.xml.
#include "SyncthingApi.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

namespace {

namespace fs = std::filesystem;

// Builds a config.xml text: the attributes go inside the gui tag, followed by the address element
// and then the key element; passing "" for the key leaves out the apikey element.
std::string Gui(const std::string& attributes, const std::string& address,
                const std::string& key = "<apikey>k1</apikey>") {
    return "<configuration version=\"36\"><gui" + attributes + ">" + address + key +
           "</gui></configuration>";
}

// Each case writes config.xml (or leaves it out) in one directory, then expects either the Gui
// fields or a syncthing::Error naming the case's words and the file's path.
TEST(SyncthingConfig, TheGuiAsConfigXmlNamesIt) {
    const fs::path dir = testsupport::FreshTestDir("syncthing_config_");
    const struct {
        std::optional<std::string> xml; // nothing: no config.xml
        std::string url, socket;
        bool loopback = false;
        // Words the thrown message must contain; null when FindGui must succeed.
        const char* error = nullptr;
    } cases[] = {
        {Gui(" tls=\"false\"", "<address>127.0.0.1:8384</address>"), "http://127.0.0.1:8384", "",
         true},
        // Every address of the machine is reached on its loopback address.
        {Gui(" tls=\"true\"", "<address> 0.0.0.0:8443\n</address>"), "https://127.0.0.1:8443", "",
         true},
        {Gui("", "<address>[::]:8384</address>"), "http://[::1]:8384", "", true},
        {Gui("", "<address>:8384</address>"), "http://127.0.0.1:8384", "", true},
        // Another machine's certificate is checked.
        {Gui(" tls=\"true\"", "<address>192.0.2.7:8384</address>"), "https://192.0.2.7:8384", "",
         false},
        {Gui("", "<address>/run/st/gui.sock</address>"), "http://localhost", "/run/st/gui.sock",
         true},
        {Gui(" enabled=\"false\"", "<address>127.0.0.1:8384</address>"), "", "", false,
         "is turned off in"},
        {Gui("", "<address>127.0.0.1:8384</address>", ""), "", "", false, "no API key"},
        {"<configuration><gui>", "", "", false, "is no readable XML (line"},
        {std::nullopt, "", "", false, "there is no Syncthing configuration"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml.value_or("(no file)"));
        // Removing the file first means the std::nullopt case finds no config.xml left over from
        // an earlier case.
        fs::remove(dir / "config.xml");
        // The ofstream temporary closes at the end of its statement, so the whole text is written
        // before FindGui reads it.
        if (c.xml)
            std::ofstream(dir / "config.xml") << *c.xml;
        try {
            const syncthing::Gui gui = syncthing::FindGui(dir.string());
            // A case that expects an error fails here, printing the words it expected.
            EXPECT_FALSE(c.error) << c.error;
            EXPECT_EQ(gui.Url, c.url);
            EXPECT_EQ(gui.UnixSocket, c.socket);
            // Every succeeding case uses the default key "k1".
            EXPECT_EQ(gui.ApiKey, "k1");
            EXPECT_EQ(gui.Loopback, c.loopback);
        } catch (const syncthing::Error& e) {
            ASSERT_TRUE(c.error) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
            // The message names the config.xml path even when that file does not exist.
            EXPECT_NE(std::string(e.what()).find((dir / "config.xml").string()), std::string::npos);
        }
    }
    fs::remove_all(dir);
}

} // namespace
