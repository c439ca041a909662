// The mirelo-sim executable: its options, files it cannot read, standard input, exit statuses.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "mirelo_version.h"

namespace {

namespace fs = std::filesystem;

// status stays -1 when the shell could not be run or did not exit normally. A real exit status is
// 0 to 255, so the two cannot be confused.
struct Result {
    int status = -1;
    std::string out, err;
};

// A word quoted for the shell. Appended piece by piece: GCC 12 at -O3 warns falsely about
// `"'" + text + "'"`.
std::string quoted(const std::string& text) {
    // Between single quotes the shell takes blanks, `$` and backslashes literally. Only another
    // single quote would end the word, so text must hold none.
    std::string q;
    q.reserve(text.size() + 2);
    q.append(1, '\'').append(text).append(1, '\'');
    return q;
}

// Reads the bytes unchanged. A file that cannot be opened gives an empty string rather than an
// error.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives each test an empty folder and a way to run the tool in it. run() reuses the names stdin,
// out and err there, so a test's own files need other names.
class SimCommandLine : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side apart. Tests within one process
        // reuse the name, which works because TearDown removes the folder between them.
        dir_ = fs::temp_directory_path() / ("mirelo-sim-cli-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Replaces a file of the same name. The temporary stream closes at the end of its statement,
    // so the text is in the file before the path is returned. Within the fixture this name hides
    // the system call, hence ::write in the stream test.
    fs::path write(const std::string& name, const std::string& text) {
        const fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }

    // Runs the tool through the shell with `args` (already quoted) and an optional stdin file.
    Result run(const std::string& args, const std::string& stdinText = "") {
        // Standard input is a file even when stdinText is empty, so a tool that reads it meets end
        // of file instead of waiting on a terminal.
        const fs::path in = write("stdin", stdinText), out = dir_ / "out", err = dir_ / "err";
        std::string cmd = quoted(MIRELO_SIM_PATH);
        cmd.append(" ").append(args);
        cmd.append(" <").append(quoted(in.string()));
        cmd.append(" >").append(quoted(out.string()));
        cmd.append(" 2>").append(quoted(err.string()));
        // Returns after the command has ended, so both output files are complete when they are
        // read below.
        const int raw = std::system(cmd.c_str());
        Result r;
        // The shell passes on the status of the command it ran, so this is the tool's own exit
        // status.
        if (raw != -1 && WIFEXITED(raw)) r.status = WEXITSTATUS(raw);
        r.out = slurp(out);
        r.err = slurp(err);
        return r;
    }

    fs::path dir_;
};

// One command line: its arguments as the shell reads them ({dir} is the test's folder, holding
// good.scn, a recording that verifies, and bad.scn, the same with its last line changed),
// standard input, and what must come out. `out` and `err` are the whole stream, or its start
// when they end in "...".
struct Line {
    const char* args;
    const char* stdinText;
    int status;
    const char* out;
    const char* err;
};

// {sim} is filled in by the table test before the text goes into the {help} word.
const char kUsage[] = "Usage: {sim} [options] FILE\n";
const std::string kHelp = std::string(kUsage) + "...";
const std::string kVersion = "mirelo-sim " MIRELO_VERSION_STRING "\n";
const char kGoodRecording[] = MIRELO_SCENARIO_DIR "/recordings/game_over_with_name.scn";
const char kGameStart[] = "score 0 0 100\nlevel 1\nchance 2\n...";

// The rows also fix which option wins: help beats version in either order, but an unknown option
// beats help. The statuses seen here are 0 for success, 1 for a differing final state, 2 for bad
// usage or an unreadable file, and 6 for a recording without a final state.
const Line kLines[] = {
    {"--help", "", 0, "{help}", ""},
    {"-h", "", 0, "{help}", ""},
    {"--version", "", 0, "{version}", ""},
    {"-v", "", 0, "{version}", ""},
    {"-hv", "", 0, "{help}", ""},
    {"-vh", "", 0, "{help}", ""},
    {"{dir}/missing.scn --help", "", 0, "{help}", ""},
    {"--version a b", "", 0, "{version}", ""},
    {"--bogus", "", 2, "", "Unknown option 'bogus'.\n{help}"},
    {"--bogus=1 --help", "", 2, "", "Unknown option 'bogus'.\n{help}"},
    {"-x", "", 2, "", "Unknown option 'x'.\n{help}"},
    {"-hx", "", 2, "", "Unknown option 'x'.\n{help}"},
    {"--verify=yes {dir}/good.scn", "", 2, "", "Unexpected value after '--verify'.\n{help}"},
    {"--help=all", "", 2, "", "Unexpected value after '--help'.\n{help}"},
    {"", "", 2, "", "No FILE given.\n{help}"},
    {"--verify", "", 2, "", "No FILE given.\n{help}"},
    {"a b", "", 2, "", "Unexpected argument: b\n{help}"},
    {"'' ''", "", 2, "", "Unexpected argument: \n{help}"},
    {"-- --help", "", 2, "", "mirelo-sim: cannot read --help: ..."},
    {"-", "new\ntick 0\n", 0, "score 0 0 0\nlevel 1\nchance 2\n", ""},
    {"-- -", "new\n", 0, "score 0 0 0\nlevel 1\nchance 2\n", ""},
    {"--verify {dir}/good.scn", "", 0, "", ""},
    {"{dir}/good.scn --verify", "", 0, "", ""},
    {"--verify -", "{good}", 0, "", ""},
    {"{dir}/good.scn", "", 0, kGameStart, ""},
    {"--verify {dir}/bad.scn", "", 1,
     "line {last}: final state differs\nexpected: rank 4 300 2 Goro\ngot:      rank 4 300 2 "
     "Shiro\n",
     ""},
    {"--verify -", "new\n", 6, "",
     "mirelo-sim: -: no final state: the recording ends after line 1 without one (it was cut "
     "short), so there is nothing to compare\n"},
    {"--verify {dir}/missing.scn", "", 2, "", "mirelo-sim: cannot read {dir}/missing.scn: ..."},
};

// GoogleTest finds this by argument-dependent lookup and prints the command line for a failing
// row, instead of the struct's raw bytes.
void PrintTo(const Line& l, std::ostream* os) { *os << "mirelo-sim " << l.args; }

std::string expand(std::string text, const std::map<std::string, std::string>& words) {
    for (const auto& [word, value] : words) {
        // The search restarts at the beginning after each replacement, so a value must not contain
        // its own word or the loop would not end. Words are handled in sorted order, and one
        // inside an earlier value is expanded in its turn.
        for (size_t at; (at = text.find(word)) != std::string::npos;)
            text.replace(at, word.size(), value);
    }
    return text;
}

// Whole-stream equality, or a prefix when `want` ends in "...".
void expectStream(const std::string& got, const std::string& want, const char* what) {
    const std::string dots = "...";
    // The size check comes first because want.size() - 3 would wrap for a shorter text. With the
    // dots cut off, an output shorter than the expected start still fails.
    if (want.size() >= dots.size() && want.compare(want.size() - 3, 3, dots) == 0)
        EXPECT_EQ(got.substr(0, want.size() - 3), want.substr(0, want.size() - 3)) << what;
    else
        EXPECT_EQ(got, want) << what;
}

class SimCommandLineTable : public SimCommandLine, public testing::WithParamInterface<Line> {};

TEST_P(SimCommandLineTable, PrintsAndExitsAsTheOptionsSay) {
    const Line& l = GetParam();
    const std::string good = slurp(kGoodRecording);
    const std::string lastLine = "# rank 4 300 2 Shiro\n";
    // bad.scn is made by cutting exactly this line off, so the recording has to end with it. The
    // replacement names Goro, which is why the verify row expects Goro and gets Shiro.
    ASSERT_EQ(good.substr(good.size() - lastLine.size()), lastLine);
    write("good.scn", good);
    write("bad.scn", good.substr(0, good.size() - lastLine.size()) + "# rank 4 300 2 Goro\n");
    // The recording ends in a newline, so its count of newlines is also the number of its last
    // line, the one that differs in bad.scn.
    const auto lines = std::count(good.begin(), good.end(), '\n');
    std::map<std::string, std::string> words = {{"{dir}", dir_.string()},
                                                {"{good}", good},
                                                {"{last}", std::to_string(lines)},
                                                {"{version}", kVersion}};
    // The expanded help keeps its closing dots, so a row whose stream ends in {help} compares only
    // up to the end of the usage line.
    const std::string help = expand(kHelp, {{"{sim}", MIRELO_SIM_PATH}});
    words["{help}"] = help;
    const Result r = run(expand(l.args, words), expand(l.stdinText, words));
    EXPECT_EQ(r.status, l.status);
    expectStream(r.out, expand(l.out, words), "stdout");
    expectStream(r.err, expand(l.err, words), "stderr");
}

INSTANTIATE_TEST_SUITE_P(Options, SimCommandLineTable, testing::ValuesIn(kLines),
                         [](const testing::TestParamInfo<Line>& info) {
                             // Test names must be unique and hold just letters, digits and
                             // underscores. The index makes them unique and the filter drops the
                             // rest: row 4, `-hv`, becomes `4_hv`.
                             std::string name = std::to_string(info.index) + "_";
                             for (const char* c = info.param.args; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

TEST_F(SimCommandLine, HelpNamesEveryOption) {
    const Result r = run("--help");
    for (const char* option : {"-h, --help", "-v, --version", "--verify", "FILE"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option << " in\n" << r.out;
}

TEST_F(SimCommandLine, UnreadableFilesExitWithStatus2) {
    // A missing file, a folder, and an empty name. quoted() turns the empty name into '', so the
    // tool still receives an argument and does not report a missing FILE.
    for (const fs::path& p : {dir_ / "missing.scn", dir_, fs::path("")}) {
        const Result r = run(quoted(p.string()));
        EXPECT_EQ(r.status, 2) << p;
        EXPECT_EQ(r.out, "") << p;
        EXPECT_NE(r.err.find("cannot read"), std::string::npos) << p << ": " << r.err;
    }
}

TEST_F(SimCommandLine, ReadsAFileOrStandardInput) {
    // Stepping through 10^12 ticks would take about a quarter of an hour even at a nanosecond
    // each, so this also needs the tool to pass quickly over ticks with the timer off.
    const std::string scenario =
        "rank 0 9 1 Taro\nrank 4 5 1 Hanako\nnew\ntimer off\ntick 1000000000000\ndump\n";
    const Result fromFile = run(quoted(write("a.scn", scenario).string()));
    const Result fromStdin = run("-", scenario);
    EXPECT_EQ(fromFile.status, 0);
    EXPECT_EQ(fromFile.err, "");
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(fromFile.out.rfind("score 0 0 5\nlevel 1\nchance 2\nstate phase=0 ", 0), 0u)
        << fromFile.out;
    EXPECT_NE(fromFile.out.find("\nrank 4 5 1 Hanako\n"), std::string::npos);
    EXPECT_EQ(fromStdin.status, 0);
    EXPECT_EQ(fromStdin.out, fromFile.out);
}

// A file over the limit is refused before anything is played (a sparse file: nothing written).
TEST_F(SimCommandLine, AFileLargerThanTheLimitIsRefused) {
    const fs::path big = write("big.scn", "new\ndump\n");
    // 64 << 20 is 67108864, so the file is one byte over the limit.
    fs::resize_file(big, (uint64_t{64} << 20) + 1);
    for (const char* mode : {"", "--verify "}) {
        const Result r = run(mode + quoted(big.string()));
        EXPECT_EQ(r.status, 2) << mode;
        EXPECT_EQ(r.out, "") << mode;
        EXPECT_EQ(r.err, "mirelo-sim: " + big.string() +
                             ": larger than 64 MiB (67108864 bytes), the most a scenario file "
                             "may hold\n")
            << mode;
    }
}

// Standard input is played as it comes: the trace of what has arrived is out before the rest.
TEST_F(SimCommandLine, AStreamIsPlayedAsItComes) {
    // The tool reads from in[0] and writes to out[1]; the test keeps in[1] and out[0]. run() would
    // not do here, because its input is a finished file.
    int in[2], out[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(out), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child closes the test's ends as well. If it kept in[1], its own standard input would not
    // reach end of file when the test closes that end. Status 127 marks a failed exec.
    if (child == 0) {
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::close(in[1]);
        ::close(out[0]);
        ::execl(MIRELO_SIM_PATH, MIRELO_SIM_PATH, "-", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    const std::string first = "new\ntimer off\ndump\n";
    ASSERT_EQ(::write(in[1], first.data(), first.size()), static_cast<ssize_t>(first.size()));
    // The dump ends with the ranking's last line; the input is still open.
    std::string got;
    // The trace may arrive in several pieces, so they are collected until the last ranking line is
    // there.
    while (got.find("\nrank 4 0 0\n") == std::string::npos) {
        pollfd p{out[0], POLLIN, 0};
        // Each wait is limited to 10 seconds. A tool that held its output back until end of file
        // would fail here rather than hang, as in[1] is still open.
        ASSERT_EQ(::poll(&p, 1, 10000), 1) << "no trace while the input is open: " << got;
        char buffer[4096];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        // A read of 0 would mean that the tool closed its output before the dump was complete.
        ASSERT_GT(n, 0) << got;
        got.append(buffer, static_cast<size_t>(n));
    }
    EXPECT_EQ(got.rfind("score 0 0 0\nlevel 1\nchance 2\nstate phase=0 ", 0), 0u) << got;
    ::close(in[1]);
    int status = 0;
    // Closing in[1] above is what lets the tool finish. Without it this wait would block.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(out[0]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(SimCommandLine, MalformedLinePrintsTheTraceBeforeItAndExits2) {
    const Result r = run("-", "new\ndump extra\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "score 0 0 0\nlevel 1\nchance 2\n");
    EXPECT_EQ(r.err, "line 2: dump takes no arguments\n");
}

TEST_F(SimCommandLine, ATraceThatCannotBeWrittenIsAFailure) {
    // Writes to /dev/full fail with a full-disk error, and systems other than Linux may not have
    // it.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const std::string scenario = "tick 100000\n";
    const fs::path in = write("full.scn", scenario);
    // The command is built by hand because run() sends standard output to a file of its own.
    std::string cmd = quoted(MIRELO_SIM_PATH);
    cmd.append(" ").append(quoted(in.string())).append(" >/dev/full 2>/dev/null");
    const int raw = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);
}

}  // namespace
