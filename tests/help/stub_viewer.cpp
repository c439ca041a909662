// A stand-in help viewer for tests: writes the arguments it got to the file named by
// MIRELO_HELP_STUB_OUT, as a count line and then each argument ended by a NUL byte.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char* argv[]) {
    const char* out = std::getenv("MIRELO_HELP_STUB_OUT");
    if (!out || !*out) return 2;
    // When asked, hold back until the test releases us, so it can see it was not waited for.
    if (const char* release = std::getenv("MIRELO_HELP_STUB_RELEASE"); release && *release) {
        for (int i = 0; i < 600 && !std::filesystem::exists(release); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const std::string partial = std::string(out) + ".part";
    {
        std::ofstream file(partial, std::ios::binary);
        file << (argc - 1) << '\n';
        for (int i = 1; i < argc; ++i) file << argv[i] << '\0';
        if (!file) return 3;
    }
    // The whole record appears at once, so a reader never sees half of it.
    std::error_code error;
    std::filesystem::rename(partial, out, error);
    return error ? 4 : 0;
}
