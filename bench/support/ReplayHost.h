#pragma once
// A host of nothing but poll, read and write: the frames of an earlier update,
// as the virtual radio recorded them, sent one after another, each once the
// answer to the one before is in. What the machine itself allows a host.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/PacedUpdate.h"

struct TExchange {
    std::vector<uint8_t> Request;
    size_t ReplyBytes = 0;
};

// What virtual-radio --record-exchanges wrote: "hex-bytes reply-length" a line.
inline std::vector<TExchange> ReadExchanges(const std::string& path) {
    std::vector<TExchange> exchanges;
    std::ifstream in(path);
    std::string hex;
    size_t replyBytes = 0;
    while (in >> hex >> replyBytes) {
        TExchange exchange;
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            exchange.Request.push_back(
                static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        exchange.ReplyBytes = replyBytes;
        exchanges.push_back(std::move(exchange));
    }
    return exchanges;
}

// Each request in one write, then reads until its answer is in, then the next:
// no event loop, no timers, no decoding. Empty when every answer came.
inline std::string Replay(const std::string& device, const std::vector<TExchange>& exchanges) {
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return device + ": " + std::strerror(errno);
    termios raw{};
    ::tcgetattr(fd, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(fd, TCSANOW, &raw);
    std::string problem;
    uint8_t buffer[512];
    for (size_t i = 0; i < exchanges.size() && problem.empty(); ++i) {
        const TExchange& exchange = exchanges[i];
        size_t sent = 0;
        while (sent < exchange.Request.size() && problem.empty()) {
            const ssize_t n =
                ::write(fd, exchange.Request.data() + sent, exchange.Request.size() - sent);
            if (n > 0) {
                sent += static_cast<size_t>(n);
                continue;
            }
            pollfd out{fd, POLLOUT, 0};
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                problem = "write: " + std::string(std::strerror(errno));
            else if (::poll(&out, 1, 2000) <= 0)
                problem = "the line takes no more bytes";
        }
        size_t got = 0;
        while (got < exchange.ReplyBytes && problem.empty()) {
            pollfd in{fd, POLLIN, 0};
            if (::poll(&in, 1, 5000) <= 0) {
                problem = "no answer to exchange " + std::to_string(i + 1);
                break;
            }
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0)
                got += static_cast<size_t>(n);
            else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                problem = "read: " + std::string(n == 0 ? "end of file" : std::strerror(errno));
        }
    }
    ::close(fd);
    return problem;
}

// The replay against its own virtual radio paced at the line rate.
inline TUpdateFigures RunReplay(const std::string& radioPath, const TSampleSet& set,
                                const std::vector<TExchange>& exchanges) {
    TUpdateFigures figures;
    figures.Host = "poll/read/write replay";
    TTempDir dir;
    TRadioProcess radio(radioPath, dir, {"--pace"});
    if (radio.Device.empty()) {
        figures.Problem = "the virtual radio did not start";
        return figures;
    }
    const auto start = std::chrono::steady_clock::now();
    figures.Problem = Replay(radio.Device, exchanges);
    figures.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ReadRadioReport(figures, radio, dir, set);
    return figures;
}
