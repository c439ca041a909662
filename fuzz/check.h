// The fuzz targets' one assertion: a broken property is reported and stops the run, so that
// libFuzzer keeps the input that broke it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace mirelo::fuzz {

inline void check(bool ok, const char* what, std::string_view input = {}) {
    if (ok) return;
    std::fprintf(stderr, "property broken: %s", what);
    if (!input.empty())
        std::fprintf(stderr, ": \"%.*s\"", static_cast<int>(input.size()), input.data());
    std::fputc('\n', stderr);
    std::abort();
}

}  // namespace mirelo::fuzz
