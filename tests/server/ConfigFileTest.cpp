// The server's TOML configuration file: every option has a key, the command line wins, and a
// wrong key or value stops the start with its name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "server/Options.h"

namespace kelpa::server {
namespace {

class ConfigFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each test gets its own directory, named by process id and test name, so two tests or two
        // test runs never share a server.toml; TearDown removes it again.
        dir_ = std::filesystem::temp_directory_path() /
               ("kelpa-config-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string write(const std::string& text) {
        const auto path = dir_ / "server.toml";
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before parse reads it; every call overwrites the same server.toml.
        std::ofstream(path) << text;
        return path.string();
    }

    // Parses the arguments after the program's name; `error` receives what it printed.
    std::optional<Options> parse(std::vector<std::string> args, std::string* error = nullptr) {
        // Options::parse reads argv[0] as the program's name, so it is put in front here and
        // callers pass only the arguments.
        args.insert(args.begin(), "kelpa-server");
        std::vector<char*> pointers;
        // The pointers point into the strings of `args`, which stays alive until parse returns.
        for (auto& a : args) pointers.push_back(a.data());
        ::testing::internal::CaptureStderr();
        ::testing::internal::CaptureStdout();
        // Both streams are captured before the call and collected after it, so a message is caught
        // whichever stream Options::parse prints it on; exitCode_ keeps the code it sets.
        auto options = Options::parse(static_cast<int>(pointers.size()), pointers.data(), exitCode_);
        const std::string printed = ::testing::internal::GetCapturedStderr() + ::testing::internal::GetCapturedStdout();
        if (error) *error = printed;
        return options;
    }

    std::filesystem::path dir_;
    int exitCode_ = 0;
};

TEST_F(ConfigFile, EveryKindOfValueSetsItsOption) {
    // The file uses a string, a list, an integer, a duration and the word "off", one of each kind
    // of value.
    const auto path = write(R"(# A club's service
db = "sqlite:/var/lib/kelpa/kelpa.db"
listen = "0.0.0.0:8443"
admin-listen = "off"
trusted-proxy = ["10.0.0.0/8", "192.168.1.1"]
io-threads = 3
track-retention = "7d"
public-url = "https://kelpa.example/"
access-log-format = "text"
)");
    const auto options = parse({"--config", path});
    ASSERT_TRUE(options);
    EXPECT_EQ(options->database, "sqlite:/var/lib/kelpa/kelpa.db");
    EXPECT_EQ(options->host, "0.0.0.0");
    EXPECT_EQ(options->port, 8443);
    // "off" for admin-listen leaves no admin host.
    EXPECT_TRUE(options->adminHost.empty());
    EXPECT_EQ(options->trustedProxies, (std::vector<std::string>{"10.0.0.0/8", "192.168.1.1"}));
    EXPECT_EQ(options->ioThreads, 3);
    // "7d" is converted to seconds: 7 × 86400 = 604800.
    EXPECT_EQ(options->trackRetentionSeconds, 7 * 86400);
    EXPECT_EQ(options->publicUrl, "https://kelpa.example");
    EXPECT_EQ(options->accessLogFormat, "text");
}

TEST_F(ConfigFile, TheCommandLineWins) {
    const auto path = write("db = \"sqlite:file.db\"\nio-threads = 3\ntrusted-proxy = [\"10.0.0.0/8\"]\n");
    const auto options = parse({"--config", path, "--db", "sqlite:other.db", "--trusted-proxy", "127.0.0.1"});
    ASSERT_TRUE(options);
    EXPECT_EQ(options->database, "sqlite:other.db");
    // io-threads is not on the command line, so the file's 3 still applies.
    EXPECT_EQ(options->ioThreads, 3);
    // A repeatable option given on the command line replaces the file's list.
    EXPECT_EQ(options->trustedProxies, std::vector<std::string>{"127.0.0.1"});
}

TEST_F(ConfigFile, AWrongKeyOrValueStopsTheStartNamingIt) {
    // Each case pairs a file's text with a piece of the message that must name the fault; the last
    // case has an unterminated string and expects the offending source line to be quoted.
    const struct {
        const char* file;
        const char* named;
    } cases[] = {
        {"db = \"sqlite:k.db\"\ndatabase = \"sqlite:k.db\"\n", "unknown key \"database\" (line 2)"},
        {"[server]\nlisten = \"0.0.0.0:80\"\n", "unknown key \"server\""},
        {"config = \"/etc/other.toml\"\n", "unknown key \"config\""},
        {"io-threads = 100\n", "--io-threads"},
        {"io-threads = \"four\"\n", "--io-threads"},
        {"listen = \"nowhere\"\n", "--listen"},
        {"trusted-proxy = [\"10.0.0.0/40\"]\n", "--trusted-proxy"},
        {"track-retention = \"forever\"\n", "--track-retention"},
        {"tile-url = { z = 1 }\n", "\"tile-url\" (line 1) must be a string"},
        {"listen = \"0.0.0.0:80\n", "1 | listen"},
    };
    // Every case rewrites the same file, and each must fail with a nonzero exit code.
    for (const auto& c : cases) {
        std::string error;
        const auto options = parse({"--config", write(c.file)}, &error);
        EXPECT_FALSE(options) << c.file;
        EXPECT_NE(exitCode_, 0) << c.file;
        EXPECT_NE(error.find(c.named), std::string::npos) << c.file << " printed: " << error;
    }
}

TEST_F(ConfigFile, ANamedFileMustExistAndAnEmptyNameReadsNone) {
    std::string error;
    EXPECT_FALSE(parse({"--config", (dir_ / "missing.toml").string()}, &error));
    EXPECT_NE(error.find("missing.toml"), std::string::npos) << error;

    // The file on disk holds a value that would be refused, but an empty --config name reads no
    // file, so parse succeeds with the default database.
    write("io-threads = 100\n");
    const auto options = parse({"--config", ""});
    ASSERT_TRUE(options);
    EXPECT_EQ(options->database, "sqlite:kelpa.db");
}

}  // namespace
}  // namespace kelpa::server
