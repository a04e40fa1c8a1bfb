#include "filehash/OrderedJobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct TOrderCase {
    unsigned Jobs;
    std::size_t Window;
    std::size_t Count;
};

// Later items finish first and the window wraps many times: the deliveries must still come in
// order, each with its own result, with never more than the window in flight.
TEST(OrderedJobs, DeliversInOrderWithinTheWindow) {
    const TOrderCase cases[] = {{1, 1, 50},    {2, 1, 50}, {2, 3, 500}, {4, 5, 500},
                                {8, 64, 2000}, {3, 7, 0},  {3, 7, 1}};
    for (const TOrderCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "jobs " << c.Jobs << ", window " << c.Window << ", items " << c.Count);
        std::size_t produced = 0, delivered = 0, mostInFlight = 0;
        bool inOrder = true;
        TOrderedJobs<std::size_t, std::string>::Run(
            c.Jobs, c.Window,
            [&]() -> std::optional<std::size_t> {
                if (produced == c.Count)
                    return std::nullopt;
                mostInFlight = std::max(mostInFlight, produced - delivered + 1);
                return produced++;
            },
            [](std::size_t& item) {
                // Every seventh item is slow, so the ones after it overtake it.
                if (item % 7 == 0)
                    std::this_thread::sleep_for(100us);
                return std::to_string(item * 3);
            },
            [&](std::size_t& item, std::string& result) {
                inOrder = inOrder && item == delivered && result == std::to_string(item * 3);
                ++delivered;
            });
        EXPECT_TRUE(inOrder);
        EXPECT_EQ(delivered, c.Count);
        EXPECT_LE(mostInFlight, std::max<std::size_t>(c.Window, c.Jobs));
    }
}

// Item 0 waits until item 1 has begun; a run that worked one item at a time would time out.
TEST(OrderedJobs, WorksItemsAtTheSameTime) {
    std::mutex lock;
    std::condition_variable changed;
    bool secondBegun = false;
    bool overlapped = false;
    std::size_t next = 0;
    TOrderedJobs<std::size_t, int>::Run(
        2, 4,
        [&]() -> std::optional<std::size_t> {
            return next < 2 ? std::optional<std::size_t>(next++) : std::nullopt;
        },
        [&](std::size_t& item) {
            std::unique_lock guard(lock);
            if (item == 1) {
                secondBegun = true;
                changed.notify_all();
            } else {
                overlapped = changed.wait_for(guard, 10s, [&] { return secondBegun; });
            }
            return 0;
        },
        [](std::size_t&, int&) {});
    EXPECT_TRUE(overlapped);
}

// A failure of one item surfaces at its turn: everything before it was delivered, nothing after,
// and the helpers are gone when Run returns. A failing delivery ends the run the same way.
TEST(OrderedJobs, FailuresLeaveAtTheirTurn) {
    for (const unsigned jobs : {1u, 2u, 4u}) {
        for (const bool inDeliver : {false, true}) {
            SCOPED_TRACE(testing::Message() << "jobs " << jobs << (inDeliver ? ", deliver" : ""));
            std::size_t produced = 0;
            std::vector<std::size_t> delivered;
            std::atomic<int> working = 0;
            try {
                TOrderedJobs<std::size_t, std::size_t>::Run(
                    jobs, 8,
                    [&]() -> std::optional<std::size_t> {
                        return produced < 100 ? std::optional<std::size_t>(produced++)
                                              : std::nullopt;
                    },
                    [&](std::size_t& item) {
                        ++working;
                        std::this_thread::sleep_for(20us);
                        --working;
                        if (item == 37 && !inDeliver)
                            throw std::runtime_error("item 37");
                        return item;
                    },
                    [&](std::size_t& item, std::size_t&) {
                        if (item == 37 && inDeliver)
                            throw std::runtime_error("item 37");
                        delivered.push_back(item);
                    });
                ADD_FAILURE() << "no exception";
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "item 37");
            }
            ASSERT_EQ(delivered.size(), 37u);
            for (std::size_t i = 0; i < delivered.size(); ++i)
                EXPECT_EQ(delivered[i], i);
            EXPECT_EQ(working, 0);
        }
    }
}

} // namespace
