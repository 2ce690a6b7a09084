#pragma once

#include "FdTransport.h"

namespace ppu {

// Raw TCP to a networked printer (port 9100 unless the port string names another).
class TcpTransport final : public FdTransport {
public:
    TcpTransport(const QString& host, int port, const TransportTimings& timings);
    ~TcpTransport() override { Close(); }

    int Open() override;
    QString Name() const override;

protected:
    ssize_t WriteBytes(const char* data, size_t size) override;

private:
    // Connects one resolved address within the connect time limit; 0 or errno.
    int Connect(const void* address, unsigned length, int family);

    QString host_;
    int port_;
};

} // namespace ppu
