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
    explicit MuteHost(bool connectHangs) { sockaddr_in address{}; } // namespace ppu::test
