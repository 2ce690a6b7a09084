#pragma once

#include <QString>

#include <libusb.h>

namespace ppu {

// libusb, loaded from the system the first time a USB port is opened or listed, so
// that a start that touches no USB port does not pay for loading it. The members are
// libusb's own functions under their names without the "libusb_" prefix.
struct UsbFunctions {
    decltype(&libusb_init) init;
    decltype(&libusb_exit) exit;
    decltype(&libusb_get_device_list) get_device_list;
    decltype(&libusb_free_device_list) free_device_list;
    decltype(&libusb_get_device_descriptor) get_device_descriptor;
    decltype(&libusb_get_active_config_descriptor) get_active_config_descriptor;
    decltype(&libusb_get_config_descriptor) get_config_descriptor;
    decltype(&libusb_free_config_descriptor) free_config_descriptor;
    decltype(&libusb_get_bus_number) get_bus_number;
    decltype(&libusb_get_device_address) get_device_address;
    decltype(&libusb_open) open;
    decltype(&libusb_close) close;
    decltype(&libusb_kernel_driver_active) kernel_driver_active;
    decltype(&libusb_detach_kernel_driver) detach_kernel_driver;
    decltype(&libusb_attach_kernel_driver) attach_kernel_driver;
    decltype(&libusb_claim_interface) claim_interface;
    decltype(&libusb_release_interface) release_interface;
    decltype(&libusb_set_interface_alt_setting) set_interface_alt_setting;
    decltype(&libusb_bulk_transfer) bulk_transfer;
    decltype(&libusb_control_transfer) control_transfer;
    decltype(&libusb_clear_halt) clear_halt;
    decltype(&libusb_strerror) strerror;
};

// The functions, loaded once for the whole run; nullptr when the system has no
// libusb (or one that lacks a function), with the reason in `why` when given.
const UsbFunctions* Usb(QString* why = nullptr);

// What each platform provides: the system's libusb by its fixed name, never a path
// from the user, and a function of it by name.
namespace usb_loader {
void* OpenSystemLibrary(QString& why);
void* Function(void* library, const char* name);
} // namespace usb_loader

} // namespace ppu
