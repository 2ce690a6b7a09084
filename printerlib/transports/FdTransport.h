#pragma once

#include "Transport.h"

#include <sys/types.h>

namespace ppu {

// A port reached through a file descriptor of the kernel (a socket or a device
// node), written and read with non-blocking calls and poll time limits.
class FdTransport : public Transport {
public:
    using Transport::Transport;
    ~FdTransport() override;

    bool IsOpen() const override { return fd_ >= 0; }
    void Close() override;
    int WriteAll(const QByteArray& data) override;

protected:
    Chunk ReadSome(char* buffer, int max, int timeoutMs) override;
    // One write call; sockets override it so that a closed peer gives an error
    // instead of a signal.
    virtual ssize_t WriteBytes(const char* data, size_t size);
    // One read call, and the closing of the descriptor; sockets override them, since on
    // Windows a socket is no file descriptor of the C library.
    virtual ssize_t ReadBytes(char* buffer, size_t size);
    virtual void CloseDescriptor();
    // Hook for device nodes that need a release step before the descriptor closes.
    virtual void BeforeClose() {}
    // The code of a failed write or read by errno.
    virtual int WriteErrorCode(int error) const;
    QString Describe(const QString& what, int error) const;

    int fd_ = -1;
};

} // namespace ppu
