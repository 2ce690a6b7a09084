#include "UsbLibrary.h"

#include <windows.h>

namespace ppu::usb_loader {

void* OpenSystemLibrary(QString& why)
{
    // libusb's DLL from the program's own folder or the system's, never the current
    // folder or a path from the user.
    HMODULE library = ::LoadLibraryExW(L"libusb-1.0.dll", nullptr,
                                       LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!library)
        why = QStringLiteral("libusb cannot be loaded (error %1)").arg(::GetLastError());
    return library;
}

void* Function(void* library, const char* name)
{
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name));
}

} // namespace ppu::usb_loader
