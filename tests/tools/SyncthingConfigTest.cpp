// Where favorites sync finds the local Syncthing: the GUI's address, scheme and API key in
// its config.xml, and which config.xml it reads.
#include "SyncthingApi.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

namespace {

namespace fs = std::filesystem;

std::string Config(const std::string& gui) {
    return "<configuration version=\"36\">\n" + gui + "\n<options></options>\n</configuration>\n";
}

TEST(SyncthingConfig, TheGuiAsConfigXmlNamesIt) {
    const fs::path dir = testsupport::FreshTestDir("syncthing_config_");
    const struct {
        std::optional<std::string> xml; // nothing: no config.xml
        std::string url, socket;
        bool loopback = false;
        const char* error = nullptr;
    } cases[] = {
        {Config("<gui enabled=\"true\" tls=\"false\"><address>127.0.0.1:8384</address>"
                "<apikey>k1</apikey></gui>"),
         "http://127.0.0.1:8384", "", true},
        // Every address of the machine is reached on its loopback address.
        {Config("<gui tls=\"true\"><address> 0.0.0.0:8443\n</address><apikey>k1</apikey></gui>"),
         "https://127.0.0.1:8443", "", true},
        {Config("<gui><address>[::]:8384</address><apikey>k1</apikey></gui>"), "http://[::1]:8384",
         "", true},
        {Config("<gui><address>:8384</address><apikey>k1</apikey></gui>"), "http://127.0.0.1:8384",
         "", true},
        {Config("<gui><address>localhost:8384</address><apikey>k1</apikey></gui>"),
         "http://localhost:8384", "", true},
        // Another machine's certificate is checked.
        {Config("<gui tls=\"true\"><address>192.0.2.7:8384</address><apikey>k1</apikey></gui>"),
         "https://192.0.2.7:8384", "", false},
        {Config("<gui><address>/run/st/gui.sock</address><apikey>k1</apikey></gui>"),
         "http://localhost", "/run/st/gui.sock", true},
        {Config("<gui enabled=\"false\"><address>127.0.0.1:8384</address><apikey>k1</apikey>"
                "</gui>"),
         "", "", false, "is turned off in"},
        {Config("<gui><address>127.0.0.1:8384</address></gui>"), "", "", false, "no API key"},
        {Config("<gui><apikey>k1</apikey></gui>"), "", "", false, "names no address"},
        {Config(""), "", "", false, "holds no <gui> settings"},
        {"<configuration><gui>", "", "", false, "is no readable XML (line"},
        {std::nullopt, "", "", false, "there is no Syncthing configuration"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml.value_or("(no file)"));
        fs::remove(dir / "config.xml");
        if (c.xml)
            std::ofstream(dir / "config.xml") << *c.xml;
        try {
            const syncthing::Gui gui = syncthing::FindGui(dir.string());
            EXPECT_FALSE(c.error) << c.error;
            EXPECT_EQ(gui.Url, c.url);
            EXPECT_EQ(gui.UnixSocket, c.socket);
            EXPECT_EQ(gui.ApiKey, "k1");
            EXPECT_EQ(gui.Loopback, c.loopback);
        } catch (const syncthing::Error& e) {
            ASSERT_TRUE(c.error) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find((dir / "config.xml").string()), std::string::npos);
        }
    }
}

TEST(SyncthingConfig, TheConfigOfXdgConfigHomeComesBeforeTheStateFolders) {
    const fs::path dir = testsupport::FreshTestDir("syncthing_config_");
    const auto write = [&](const fs::path& folder, const std::string& key) {
        fs::create_directories(folder / "syncthing");
        std::ofstream(folder / "syncthing" / "config.xml") << Config(
            "<gui tls=\"true\"><address>127.0.0.1:1</address><apikey>" + key + "</apikey></gui>");
    };
    testsupport::SetEnv("STHOMEDIR", "");
    testsupport::SetEnv("XDG_CONFIG_HOME", (dir / "config").string());
    testsupport::SetEnv("XDG_STATE_HOME", (dir / "state").string());
    write(dir / "state", "state");
    EXPECT_EQ(syncthing::FindGui("").ApiKey, "state");
    write(dir / "config", "config");
    syncthing::Gui gui = syncthing::FindGui("");
    EXPECT_EQ(gui.ApiKey, "config");
    // A URL of the command line takes the configured scheme unless it names one.
    syncthing::UseUrl(gui, "192.0.2.7:9000/");
    EXPECT_EQ(gui.Url, "https://192.0.2.7:9000");
    EXPECT_FALSE(gui.Loopback);
    EXPECT_THROW(syncthing::UseUrl(gui, "ftp://127.0.0.1"), syncthing::Error);
    fs::remove_all(dir / "config");
    fs::remove_all(dir / "state");
    try {
        syncthing::FindGui("");
        ADD_FAILURE() << "found a configuration where there is none";
    } catch (const syncthing::Error& e) {
        EXPECT_NE(std::string(e.what()).find((dir / "state" / "syncthing").string()),
                  std::string::npos)
            << e.what();
    }
    testsupport::SetEnv("XDG_CONFIG_HOME", "");
    testsupport::SetEnv("XDG_STATE_HOME", "");
}

} // namespace
