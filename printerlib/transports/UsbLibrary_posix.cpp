#include "UsbLibrary.h"

#include <dlfcn.h>

namespace ppu::usb_loader {

void* OpenSystemLibrary(QString& why)
{
    // The soname of libusb 1.0's ABI, looked up on the system's library path only.
    void* library = ::dlopen("libusb-1.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        why = QStringLiteral("libusb cannot be loaded (%1)").arg(QString::fromLocal8Bit(::dlerror()));
    return library;
}

void* Function(void* library, const char* name)
{
    return ::dlsym(library, name);
}

} // namespace ppu::usb_loader
