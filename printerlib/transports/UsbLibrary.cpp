/*
 * Fills a table of libusb functions on first use and hands out that same table for the rest of the
 * run. Usb runs Load once; Load gets the library from the platform's usb_loader and binds one
 * function after another through Bind. When a step fails, callers get nullptr and the stored
 * reason instead of a table.
 */
#include "UsbLibrary.h"

#include <mutex>

namespace ppu {
namespace {

struct Loaded {
    UsbFunctions functions{};
    bool ok = false;
    QString why;
};

// Every member of UsbFunctions, by the name libusb exports it under.
template <typename F> bool Bind(void* library, F& member, const char* name, QString& why)
{
    // F is deduced from the table's member, so the untyped address is cast to exactly that
    // function's signature.
    member = reinterpret_cast<F>(usb_loader::Function(library, name));
    if (!member)
        why = QStringLiteral("the system's libusb has no %1").arg(QLatin1String(name));
    return member != nullptr;
}

Loaded Load()
{
    Loaded loaded;
    void* library = usb_loader::OpenSystemLibrary(loaded.why);
    if (!library)
        return loaded;
    // The && chain below ends at the first name that is absent: why names that one, the members
    // after it stay null and ok stays false.
    UsbFunctions& f = loaded.functions;
    QString& why = loaded.why;
    // The library stays loaded for the rest of the run: the functions are kept.
    loaded.ok = Bind(library, f.init, "libusb_init", why) && Bind(library, f.exit, "libusb_exit", why) &&
                Bind(library, f.get_device_list, "libusb_get_device_list", why) &&
                Bind(library, f.free_device_list, "libusb_free_device_list", why) &&
                Bind(library, f.get_device_descriptor, "libusb_get_device_descriptor", why) &&
                Bind(library, f.get_active_config_descriptor, "libusb_get_active_config_descriptor", why) &&
                Bind(library, f.get_config_descriptor, "libusb_get_config_descriptor", why) &&
                Bind(library, f.free_config_descriptor, "libusb_free_config_descriptor", why) &&
                Bind(library, f.get_bus_number, "libusb_get_bus_number", why) &&
                Bind(library, f.get_device_address, "libusb_get_device_address", why) &&
                Bind(library, f.open, "libusb_open", why) && Bind(library, f.close, "libusb_close", why) &&
                Bind(library, f.kernel_driver_active, "libusb_kernel_driver_active", why) &&
                Bind(library, f.detach_kernel_driver, "libusb_detach_kernel_driver", why) &&
                Bind(library, f.attach_kernel_driver, "libusb_attach_kernel_driver", why) &&
                Bind(library, f.claim_interface, "libusb_claim_interface", why) &&
                Bind(library, f.release_interface, "libusb_release_interface", why) &&
                Bind(library, f.set_interface_alt_setting, "libusb_set_interface_alt_setting", why) &&
                Bind(library, f.bulk_transfer, "libusb_bulk_transfer", why) &&
                Bind(library, f.control_transfer, "libusb_control_transfer", why) &&
                Bind(library, f.clear_halt, "libusb_clear_halt", why) &&
                Bind(library, f.strerror, "libusb_strerror", why);
    return loaded;
}

} // namespace

// Threads that arrive during the first load wait for it in call_once. The outcome is final: after
// a failure, later calls do not load again but report the same reason.
const UsbFunctions* Usb(QString* why)
{
    static std::once_flag once;
    static Loaded loaded;
    std::call_once(once, [] { loaded = Load(); });
    if (!loaded.ok && why)
        *why = loaded.why;
    // A partly bound table has ok false too, so whoever gets a pointer can call its members
    // without null checks.
    return loaded.ok ? &loaded.functions : nullptr;
}

} // namespace ppu
