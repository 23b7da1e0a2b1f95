/*
 * Accepts loopback connections on a background thread and holds them open without reading or
 * writing. The constructor prepares the socket and a wake pipe before starting the thread; the
 * destructor writes to the pipe, joins the thread and only then closes the descriptors it was
 * polling.
 */
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>
#include <vector>

// A server on 127.0.0.1 that takes every connection and never says a word, as
// a depot whose machine has stalled does.
class TSilentListener {
  public:
    TSilentListener() {
        m_Socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_Socket < 0 || ::pipe2(m_Wake, O_CLOEXEC) != 0 ||
            ::bind(m_Socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_Socket, 16) != 0 ||
            ::getsockname(m_Socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        // Binding to port 0 lets the system pick a free port, which getsockname reports. After a
        // failed setup Port stays -1 and no thread runs.
        Port = ntohs(address.sin_port);
        m_Thread = std::thread([this] { Accept(); });
    }
    ~TSilentListener() {
        if (m_Thread.joinable()) {
            const char stop = 1;
            (void)!::write(m_Wake[1], &stop, 1);
            m_Thread.join();
        }
        for (int fd : {m_Socket, m_Wake[0], m_Wake[1]})
            if (fd >= 0)
                ::close(fd);
    }
    TSilentListener(const TSilentListener&) = delete;
    TSilentListener& operator=(const TSilentListener&) = delete;

    int Port = -1;
    // Connections taken so far; read only after the listener has stopped.
    int Accepted() const { return int(m_Connections.size()); }

  private:
    void Accept() {
        for (;;) {
            pollfd fds[2] = {{m_Socket, POLLIN, 0}, {m_Wake[0], POLLIN, 0}};
            // Waits without a timeout. The wake pipe is checked before accepting, so a stop wins
            // over a connection still pending.
            if (::poll(fds, 2, -1) < 0 || fds[1].revents != 0)
                break;
            const int connection = ::accept4(m_Socket, nullptr, nullptr, SOCK_CLOEXEC);
            // Kept until the loop ends: closing it here would show the client an end of stream
            // instead of silence.
            if (connection >= 0)
                m_Connections.push_back(connection);
        }
        for (int connection : m_Connections)
            ::close(connection);
    }

    int m_Socket = -1;
    int m_Wake[2] = {-1, -1};
    std::vector<int> m_Connections;
    std::thread m_Thread;
};
