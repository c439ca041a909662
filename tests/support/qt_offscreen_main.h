// The shared main of the Qt test binaries, and the child modes a binary may start itself in.
#pragma once

namespace mirelo::testing {

// A test that needs a second process starts its own binary again with `flag` as the first
// argument; the shared main then runs `run` instead of the tests. With `withApplication` the
// QApplication (offscreen unless a platform is set, the game's fonts) exists first; without it
// the mode makes whatever it needs. Child modes keep the environment their parent gave them.
// Declare one as a namespace-scope object in the test file.
class ChildMode {
public:
    using Run = int (*)(int argc, char** argv);
    ChildMode(const char* flag, Run run, bool withApplication);
};

}  // namespace mirelo::testing
