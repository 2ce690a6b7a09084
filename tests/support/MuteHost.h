#pragma once

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ppu::test {

// A host on 127.0.0.1 that never answers. The system takes a connection into the
// listener's queue while nobody accepts it, so a printer there connects and hears
// nothing; with the queue already full (room for one, one waiting) a connect to it
// hangs instead, as one to a host that drops everything does.
class MuteHost {
public:
    explicit MuteHost(bool connectHangs)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        ok_ = listener_ >= 0 && ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
              ::listen(listener_, 0) == 0 &&
              ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0;
        port_ = ntohs(address.sin_port);
        if (ok_ && connectHangs) {
            filler_ = ::socket(AF_INET, SOCK_STREAM, 0);
            ok_ = filler_ >= 0 && ::connect(filler_, reinterpret_cast<sockaddr*>(&address), length) == 0;
        }
    }
    ~MuteHost()
    {
        for (int fd : {filler_, listener_})
            if (fd >= 0)
                ::close(fd);
    }
    MuteHost(const MuteHost&) = delete;
    MuteHost& operator=(const MuteHost&) = delete;

    bool Ok() const { return ok_; }
    QByteArray PortString() const { return "NET,127.0.0.1:" + QByteArray::number(port_); }

private:
    int listener_ = -1;
    int filler_ = -1;
    quint16 port_ = 0;
    bool ok_ = false;
};

} // namespace ppu::test
