// The mirelo-sim executable: its command line, files it cannot read, standard input, exit statuses.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Result {
    int status = -1;
    std::string out, err;
};

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class SimCommandLine : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("mirelo-sim-cli-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path write(const std::string& name, const std::string& text) {
        const fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }

    // Runs the tool through the shell with `args` (already quoted) and an optional stdin file.
    Result run(const std::string& args, const std::string& stdinText = "") {
        const fs::path in = write("stdin", stdinText), out = dir_ / "out", err = dir_ / "err";
        const std::string cmd = std::string("'") + MIRELO_SIM_PATH + "' " + args + " <'" +
                                in.string() + "' >'" + out.string() + "' 2>'" + err.string() + "'";
        const int raw = std::system(cmd.c_str());
        Result r;
        if (raw != -1 && WIFEXITED(raw)) r.status = WEXITSTATUS(raw);
        r.out = slurp(out);
        r.err = slurp(err);
        return r;
    }

    fs::path dir_;
};

TEST_F(SimCommandLine, WrongCommandLinesExitWithStatus2) {
    for (const std::string args : {"", "a b", "'' ''"}) {
        const Result r = run(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(r.out, "") << args;
        EXPECT_NE(r.err.find(" [options] FILE\n"), std::string::npos) << args;
    }
}

TEST_F(SimCommandLine, UnreadableFilesExitWithStatus2) {
    for (const fs::path& p : {dir_ / "missing.scn", dir_, fs::path("")}) {
        const Result r = run("'" + p.string() + "'");
        EXPECT_EQ(r.status, 2) << p;
        EXPECT_EQ(r.out, "") << p;
        EXPECT_NE(r.err.find("cannot read"), std::string::npos) << p << ": " << r.err;
    }
}

TEST_F(SimCommandLine, ReadsAFileOrStandardInput) {
    const std::string scenario =
        "rank 0 9 1 Taro\nrank 4 5 1 Hanako\nnew\ntimer off\ntick 1000000000000\ndump\n";
    const Result fromFile = run("'" + write("a.scn", scenario).string() + "'");
    const Result fromStdin = run("-", scenario);
    EXPECT_EQ(fromFile.status, 0);
    EXPECT_EQ(fromFile.err, "");
    EXPECT_EQ(fromFile.out.rfind("score 0 0 5\nlevel 1\nchance 2\nstate phase=0 ", 0), 0u)
        << fromFile.out;
    EXPECT_NE(fromFile.out.find("\nrank 4 5 1 Hanako\n"), std::string::npos);
    EXPECT_EQ(fromStdin.status, 0);
    EXPECT_EQ(fromStdin.out, fromFile.out);
}

TEST_F(SimCommandLine, MalformedLinePrintsTheTraceBeforeItAndExits2) {
    const Result r = run("-", "new\ndump extra\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "score 0 0 0\nlevel 1\nchance 2\n");
    EXPECT_EQ(r.err, "line 2: dump takes no arguments\n");
}

TEST_F(SimCommandLine, ATraceThatCannotBeWrittenIsAFailure) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const std::string scenario = "tick 100000\n";
    const fs::path in = write("full.scn", scenario);
    const int raw = std::system(
        (std::string("'") + MIRELO_SIM_PATH + "' '" + in.string() + "' >/dev/full 2>/dev/null")
            .c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);
}

}  // namespace
