// SPDX-License-Identifier: MIT
// Whole-buffer reads and writes over a pipe that delivers in pieces and a signal that
// interrupts the waiting call.
#include "host/drives/full_io.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace quorel {
namespace {

using namespace std::chrono_literals;

// While alive, SIGUSR1 interrupts a blocking call instead of restarting it.
struct InterruptingSignal {
    struct sigaction previous {};
    InterruptingSignal() {
        struct sigaction action {};
        action.sa_handler = [](int) {};
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0; // no SA_RESTART
        sigaction(SIGUSR1, &action, &previous);
    }
    ~InterruptingSignal() { sigaction(SIGUSR1, &previous, nullptr); }
};

struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() { EXPECT_EQ(::pipe(fds), 0); }
    ~Pipe() {
        for (int fd : fds)
            if (fd >= 0) ::close(fd);
    }
};

TEST(FullIo, ReadGoesOnAfterASignalAndShortReadsUntilTheEnd) {
    const InterruptingSignal signal;
    Pipe pipe;
    const pthread_t reader = pthread_self();
    std::thread writer([&] {
        std::this_thread::sleep_for(50ms); // the reader is waiting by now
        pthread_kill(reader, SIGUSR1);
        std::this_thread::sleep_for(20ms);
        EXPECT_EQ(::write(pipe.fds[1], "ab", 2), 2);
        std::this_thread::sleep_for(20ms);
        EXPECT_EQ(::write(pipe.fds[1], "cd", 2), 2);
        ::close(pipe.fds[1]);
        pipe.fds[1] = -1;
    });
    char buffer[16];
    std::size_t done = 99;
    EXPECT_EQ(read_full(pipe.fds[0], buffer, sizeof buffer, done), 0);
    writer.join();
    EXPECT_EQ(std::string(buffer, done), "abcd");
}

TEST(FullIo, WriteGoesOnAfterASignalUntilAllIsWritten) {
    const InterruptingSignal signal;
    Pipe pipe;
    // A full pipe first, so the write waits before any byte goes through and the signal
    // interrupts it outright.
    std::string filled;
    ::fcntl(pipe.fds[1], F_SETFL, O_NONBLOCK);
    for (char byte = 'f'; ::write(pipe.fds[1], &byte, 1) == 1;) filled += byte;
    ::fcntl(pipe.fds[1], F_SETFL, 0);
    const std::string data(100 * 1000, 'x');
    const pthread_t writer = pthread_self();
    std::string read;
    std::thread reader([&] {
        std::this_thread::sleep_for(50ms);
        pthread_kill(writer, SIGUSR1);
        std::this_thread::sleep_for(20ms);
        char buffer[4096];
        for (ssize_t n; (n = ::read(pipe.fds[0], buffer, sizeof buffer)) > 0;)
            read.append(buffer, static_cast<std::size_t>(n));
    });
    std::size_t done = 0;
    EXPECT_EQ(write_full(pipe.fds[1], data.data(), data.size(), done), 0);
    EXPECT_EQ(done, data.size());
    ::close(pipe.fds[1]);
    pipe.fds[1] = -1;
    reader.join();
    EXPECT_EQ(read, filled + data);
}

TEST(FullIo, PreadStartsAtTheOffsetAndFailuresGiveTheirError) {
    char name[] = "/tmp/quorel-full-io-XXXXXX";
    const int fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    ::unlink(name);
    std::size_t done = 0;
    EXPECT_EQ(write_full(fd, "0123456789", 10, done), 0);
    char buffer[8];
    EXPECT_EQ(pread_full(fd, buffer, sizeof buffer, 6, done), 0);
    EXPECT_EQ(std::string(buffer, done), "6789");
    ::close(fd);
    EXPECT_EQ(read_full(-1, buffer, sizeof buffer, done), EBADF);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(write_full(-1, "x", 1, done), EBADF);
}

} // namespace
} // namespace quorel
