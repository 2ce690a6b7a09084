#pragma once

#include "FdTransport.h"
#include "Sockets.h"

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
    ssize_t ReadBytes(char* buffer, size_t size) override;
    void CloseDescriptor() override;

private:
    // Connects one resolved address within the connect time limit; 0 or errno.
    int Connect(const net::Address& address);

    QString host_;
    int port_;
};

} // namespace ppu
