// The tests' own X servers: servers started at the same moment, as ctest -j starts test
// programs, each get a display of their own.
#include "tests/support/xvfb_server.h"

#include <gtest/gtest.h>

#include <latch>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace mirelo::testing {
namespace {

TEST(XvfbServer, ServersStartedTogetherGetADisplayEach) {
    {
        XvfbServer probe("320x240x24");
        if (!probe.running()) GTEST_SKIP() << "no Xvfb here";
    }
    constexpr int kServers = 12;
    std::vector<std::unique_ptr<XvfbServer>> servers(kServers);
    std::latch go(kServers);
    std::vector<std::thread> starters;
    for (auto& server : servers)
        starters.emplace_back([&server, &go] {
            go.arrive_and_wait();
            server = std::make_unique<XvfbServer>("320x240x24");
        });
    for (auto& starter : starters) starter.join();
    std::set<int> displays;
    for (const auto& server : servers) {
        ASSERT_TRUE(server->running());
        EXPECT_TRUE(displays.insert(server->display()).second)
            << "two servers on :" << server->display();
    }
}

}  // namespace
}  // namespace mirelo::testing
