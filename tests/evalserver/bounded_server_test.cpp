/*
 * Checks that LimitedStream reads and writes normally within its time limits, fails with -1 once a
 * limit has passed, and stops waiting when the StopSignal is raised. The fixture holds both ends
 * of a socket pair: a test plays the client with plain socket calls on one end and the server
 * through the stream on the other. Expired() is what tells a passed limit from a stop.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>

#include "bounded_server.hpp"
#include "test_helpers.hpp"

namespace evalserver {
namespace {

using namespace std::chrono_literals;
using testing::k_ClientPatience;

// Ten minutes, far longer than these tests should take, so this limit is not what ends a call.
constexpr std::chrono::minutes k_Unlimited{10};

// The two ends of a local stream socket: the server's, read and written through a
// LimitedStream, and the client's.
class LimitedStreamTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0); }
    void TearDown() override {
        close(ends[0]);
        close(ends[1]);
    }

    // Each stream shares the fixture's `stop`, so raising it reaches a stream that is already
    // waiting.
    LimitedStream Stream(std::chrono::milliseconds read, std::chrono::milliseconds write) {
        return LimitedStream(ends[0], {read, write}, stop);
    }
    int Client() const { return ends[1]; }

    int ends[2] = {-1, -1};
    StopSignal stop;
};

TEST_F(LimitedStreamTest, ReadsTheBytesTheClientSent) {
    auto stream = Stream(k_Unlimited, k_Unlimited);
    ASSERT_EQ(send(Client(), "POST /", 6, 0), 6);
    char buffer[16] = {};
    // Only 6 of the 16 bytes asked for are there; the read returns them without waiting for more.
    ASSERT_EQ(stream.read(buffer, sizeof buffer), 6);
    EXPECT_EQ(std::string(buffer, 6), "POST /");
    EXPECT_FALSE(stream.Expired());
}

TEST_F(LimitedStreamTest, ReadFailsOnceTheClientHasKeptItWaitingTooLong) {
    auto stream = Stream(50ms, k_Unlimited);
    char byte = 0;
    EXPECT_EQ(stream.read(&byte, 1), -1);
    ASSERT_TRUE(stream.Expired());
    EXPECT_NE(stream.Expired()->find("read limit"), std::string_view::npos);
}

// A client that sends one byte now and then must not be able to stretch the read for ever.
TEST_F(LimitedStreamTest, BytesDrippingInDoNotRenewTheReadLimit) {
    // A byte comes about every 10 ms, well within 100 ms, so a limit renewed by each byte would
    // never pass.
    auto stream = Stream(100ms, k_Unlimited);
    std::atomic<bool> reading{true};
    std::thread drip([&] {
        // Bounds the test itself: if the limit never passes, the sender gives up and shuts down,
        // the read returns 0, and the check for -1 fails instead of hanging.
        const auto giveUp = std::chrono::steady_clock::now() + k_ClientPatience;
        while (reading && std::chrono::steady_clock::now() < giveUp && send(Client(), "x", 1, MSG_NOSIGNAL) == 1)
            std::this_thread::sleep_for(10ms);
        shutdown(Client(), SHUT_WR);
    });
    char byte = 0;
    ssize_t last = 0;
    while ((last = stream.read(&byte, 1)) == 1) {
    }
    // Has to come before the join, or the thread would go on sending until its own deadline.
    reading = false;
    drip.join();
    EXPECT_EQ(last, -1);
    EXPECT_TRUE(stream.Expired());
}

TEST_F(LimitedStreamTest, StopEndsAWaitingReadAtOnce) {
    auto stream = Stream(k_Unlimited, k_Unlimited);
    auto reading = std::async(std::launch::async, [&] {
        char byte = 0;
        return stream.read(&byte, 1);
    });
    // May come before or after the other thread starts to wait; the read must fail either way.
    stop.Raise();
    bool ended = reading.wait_for(k_ClientPatience) == std::future_status::ready;
    if (!ended) send(Client(), "x", 1, 0);  // lets the read return so that the test can end
    EXPECT_TRUE(ended);
    EXPECT_EQ(reading.get(), -1);
    // Being stopped does not count as a passed limit.
    EXPECT_FALSE(stream.Expired());
}

TEST_F(LimitedStreamTest, WriteFailsWhenTheClientDoesNotTakeTheAnswerInTime) {
    auto stream = Stream(k_Unlimited, 50ms);
    const std::string answer(8 * 1024 * 1024, 'a');  // far more than the socket holds
    // The client never reads, so the write stalls. The result is -1 even though part of the answer
    // has already gone out.
    EXPECT_EQ(stream.write(answer.data(), answer.size()), -1);
    ASSERT_TRUE(stream.Expired());
    EXPECT_NE(stream.Expired()->find("write limit"), std::string_view::npos);
}

TEST_F(LimitedStreamTest, AfterStopReadsFailButAnAnswerThatFitsStillLeaves) {
    auto stream = Stream(k_Unlimited, k_Unlimited);
    ASSERT_EQ(send(Client(), "GET", 3, 0), 3);
    stop.Raise();
    char buffer[8] = {};
    // Three bytes are already waiting, yet the read fails: a stop takes precedence over data that
    // has arrived.
    EXPECT_EQ(stream.read(buffer, sizeof buffer), -1);

    const std::string answer = "HTTP/1.1 200 OK\r\n\r\n";
    // The short answer fits the socket's buffer, so it can be sent whole without waiting for the
    // client.
    EXPECT_EQ(stream.write(answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
    std::string received(answer.size(), '\0');
    EXPECT_EQ(recv(Client(), received.data(), received.size(), MSG_WAITALL), static_cast<ssize_t>(answer.size()));
    EXPECT_EQ(received, answer);
    EXPECT_FALSE(stream.Expired());
}

}  // namespace
}  // namespace evalserver
