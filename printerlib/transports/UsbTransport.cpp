/*
 * Drives a USB printer through libusb's blocking bulk transfers. Open walks the device list, picks
 * the printer that index_ asks for, claims its interface and stores the handle and endpoints that
 * WriteAll and ReadSome then use. handle_ marks the port as open, and both transfer methods refuse
 * to run while it is null. Open calls Close itself when it fails after creating the context, so
 * that the handle and context are let go. Failures are reported through Fail with a PrinterResult
 * code and a text.
 */
#include "UsbTransport.h"

#include "DeviceAccess.h"
#include "PrinterResult.h"
#include "UsbLibrary.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace ppu {

namespace {

constexpr int PrinterInterfaceClass = 7;

// libusb, once Open has loaded it: nothing below runs on a port that did not open.
const UsbFunctions& usb()
{
    return *Usb();
}
// One bulk IN transfer: a multiple of every packet size, so no packet overflows it.
constexpr int InTransferBytes = 4096;
constexpr int OutTransferBytes = 64 * 1024;

// Where a printer-class interface and its bulk endpoints sit in a configuration.
struct PrinterInterface {
    int number = -1;
    int altSetting = 0;
    unsigned char out = 0;
    unsigned char in = 0;
};

// Takes the first alternate setting, in descriptor order, that has the printer class and a bulk
// OUT endpoint. The IN endpoint is optional, so a printer that only takes data counts too. found
// is written only on success.
bool FindPrinterInterface(libusb_device* device, PrinterInterface& found)
{
    libusb_config_descriptor* config = nullptr;
    // A device that is not configured has no active configuration, so its first one is read
    // instead.
    if (usb().get_active_config_descriptor(device, &config) != LIBUSB_SUCCESS &&
        usb().get_config_descriptor(device, 0, &config) != LIBUSB_SUCCESS)
        return false;
    bool ok = false;
    for (int i = 0; i < config->bNumInterfaces && !ok; ++i) {
        const libusb_interface& iface = config->interface[i];
        for (int a = 0; a < iface.num_altsetting && !ok; ++a) {
            const libusb_interface_descriptor& alt = iface.altsetting[a];
            if (alt.bInterfaceClass != PrinterInterfaceClass)
                continue;
            PrinterInterface candidate;
            candidate.number = alt.bInterfaceNumber;
            candidate.altSetting = alt.bAlternateSetting;
            for (int e = 0; e < alt.bNumEndpoints; ++e) {
                const libusb_endpoint_descriptor& ep = alt.endpoint[e];
                if ((ep.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) != LIBUSB_TRANSFER_TYPE_BULK)
                    continue;
                // The top bit of the address gives the direction: 0x81 is an IN endpoint, 0x02 an
                // OUT one. The first of each direction is kept; 0 can stand for none because
                // endpoint 0 is the control endpoint.
                if ((ep.bEndpointAddress & LIBUSB_ENDPOINT_DIR_MASK) == LIBUSB_ENDPOINT_IN) {
                    if (candidate.in == 0)
                        candidate.in = ep.bEndpointAddress;
                } else if (candidate.out == 0) {
                    candidate.out = ep.bEndpointAddress;
                }
            }
            if (candidate.out != 0) {
                found = candidate;
                ok = true;
            }
        }
    }
    usb().free_config_descriptor(config);
    return ok;
}

} // namespace

UsbTransport::UsbTransport(int index, const TransportTimings& timings) : Transport(timings), index_(index) {}

UsbTransport::~UsbTransport()
{
    UsbTransport::Close();
}

QString UsbTransport::Name() const
{
    return deviceName_.isEmpty() ? QStringLiteral("USB printer %1").arg(index_ + 1) : deviceName_;
}

QString UsbTransport::KernelPrinterNode(int index)
{
    const QString node = QStringLiteral("/dev/usb/lp%1").arg(index);
    return QFileInfo::exists(node) ? node : QString();
}

// Used for failures after the device was found: one that has gone by then reads as a closed
// connection, and codes without a case become OpenFailed.
int UsbTransport::ErrorCode(int usbError) const
{
    switch (usbError) {
    case LIBUSB_ERROR_ACCESS:
        return PrinterResult::AccessDenied;
    case LIBUSB_ERROR_BUSY:
        return PrinterResult::PortBusy;
    case LIBUSB_ERROR_NO_DEVICE:
    case LIBUSB_ERROR_NOT_FOUND:
        return PrinterResult::ConnectionClosed;
    default:
        return PrinterResult::OpenFailed;
    }
}

int UsbTransport::Open()
{
    if (handle_ != nullptr)
        return Fail(PrinterResult::AlreadyOpen, Name() + QStringLiteral(" is already open"));
    QString unavailable;
    if (!Usb(&unavailable)) {
        return Fail(PrinterResult::PortNotFound,
                    QStringLiteral("no USB printer attached (USB is not available: %1)").arg(unavailable));
    }
    if (usb().init(&context_) != LIBUSB_SUCCESS) {
        context_ = nullptr;
        return Fail(PrinterResult::PortNotFound,
                    QStringLiteral("no USB printer attached (USB is not available)"));
    }

    libusb_device** list = nullptr;
    // A negative count is an error code; the loop is then skipped and the result stays
    // PortNotFound.
    const ssize_t count = usb().get_device_list(context_, &list);
    int seen = 0;
    int result = PrinterResult::PortNotFound;
    QString error = index_ == 0 ? QStringLiteral("no USB printer attached")
                                : QStringLiteral("no USB printer number %1 attached").arg(index_ + 1);
    for (ssize_t i = 0; i < count; ++i) {
        PrinterInterface iface;
        // seen counts only devices with a usable interface, since || skips the increment for the
        // others. With index_ 1 the first printer compares 0 and is passed over, the second
        // compares 1 and is taken.
        if (!FindPrinterInterface(list[i], iface) || seen++ != index_)
            continue;
        libusb_device_descriptor descriptor{};
        usb().get_device_descriptor(list[i], &descriptor);
        deviceName_ = QStringLiteral("USB printer %1:%2 on bus %3 address %4")
                          .arg(descriptor.idVendor, 4, 16, QLatin1Char('0'))
                          .arg(descriptor.idProduct, 4, 16, QLatin1Char('0'))
                          .arg(usb().get_bus_number(list[i]))
                          .arg(usb().get_device_address(list[i]));
        int rc = usb().open(list[i], &handle_);
        if (rc == LIBUSB_SUCCESS) {
            // Only 1 means that a kernel driver holds the interface, which would make the claim
            // fail as busy. 0 and error codes, as on platforms without this call, go straight to
            // the claim.
            if (usb().kernel_driver_active(handle_, iface.number) == 1) {
                rc = usb().detach_kernel_driver(handle_, iface.number);
                driverDetached_ = rc == LIBUSB_SUCCESS;
            }
            if (rc == LIBUSB_SUCCESS)
                rc = usb().claim_interface(handle_, iface.number);
            if (rc == LIBUSB_SUCCESS) {
                interface_ = iface.number;
                // An alternate setting can be selected only on an interface that is already
                // claimed.
                if (iface.altSetting != 0)
                    usb().set_interface_alt_setting(handle_, iface.number, iface.altSetting);
            }
        }
        if (rc == LIBUSB_SUCCESS) {
            endpointOut_ = iface.out;
            endpointIn_ = iface.in;
            result = PrinterResult::Ok;
        } else {
            result = ErrorCode(rc);
            error = QStringLiteral("%1: %2").arg(deviceName_, QString::fromUtf8(usb().strerror(rc)));
            if (rc == LIBUSB_ERROR_ACCESS) {
                // The device nodes use three-digit numbers: bus 1 address 5 gives
                // /dev/bus/usb/001/005.
                const QString node = QStringLiteral("/dev/bus/usb/%1/%2")
                                         .arg(usb().get_bus_number(list[i]), 3, 10, QLatin1Char('0'))
                                         .arg(usb().get_device_address(list[i]), 3, 10, QLatin1Char('0'));
                error += QStringLiteral("; ") + DeviceAccessAdvice(node);
            }
        }
        // The chosen printer ends the search even when it could not be opened, so an index never
        // slides on to another printer.
        break;
    }
    // The 1 drops the list's reference on each device; an open handle holds its own, so its device
    // stays valid.
    if (list != nullptr)
        usb().free_device_list(list, 1);

    if (result != PrinterResult::Ok) {
        Close();
        return Fail(result, error);
    }
    return PrinterResult::Ok;
}

void UsbTransport::Close()
{
    // The order matters: a kernel driver cannot attach to an interface that is still claimed, both
    // calls need the open handle, and the handle must be closed before its context is ended below.
    if (handle_ != nullptr) {
        if (interface_ >= 0)
            usb().release_interface(handle_, interface_);
        if (driverDetached_)
            usb().attach_kernel_driver(handle_, interface_);
        usb().close(handle_);
        handle_ = nullptr;
    }
    interface_ = -1;
    driverDetached_ = false;
    if (context_ != nullptr) {
        usb().exit(context_);
        context_ = nullptr;
    }
    ClearPending();
}

int UsbTransport::WriteAll(const QByteArray& data)
{
    if (handle_ == nullptr)
        return Fail(PrinterResult::PortNotOpen, Name() + QStringLiteral(": the port is not open"));
    auto* next = reinterpret_cast<unsigned char*>(const_cast<char*>(data.constData()));
    qsizetype left = data.size();
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    while (left > 0) {
        // The limit runs from the last progress, not from the start of the job: with writeStallMs
        // at 5000 and 1200 ms gone without a byte, this transfer may wait 3800 ms. The check below
        // also keeps 0 from reaching libusb, which would wait without end.
        const int waitMs = timings_.writeStallMs - static_cast<int>(sinceProgress.elapsed());
        if (waitMs <= 0)
            return FailStalled(data.size() - left, data.size());
        int transferred = 0;
        const int chunk = static_cast<int>(std::min<qsizetype>(left, OutTransferBytes));
        const int rc = usb().bulk_transfer(handle_, endpointOut_, next, chunk, &transferred,
                                           static_cast<unsigned>(waitMs));
        // A transfer that timed out or failed may still have moved bytes. They are counted before
        // rc is looked at, or the next round would send them twice.
        if (transferred > 0) {
            next += transferred;
            left -= transferred;
            sinceProgress.restart();
        }
        if (rc == LIBUSB_SUCCESS || rc == LIBUSB_ERROR_TIMEOUT)
            continue;
        // A halted endpoint refuses transfers until the halt is cleared, so this prepares it for a
        // later call; the present write still fails.
        if (rc == LIBUSB_ERROR_PIPE)
            usb().clear_halt(handle_, endpointOut_);
        const int code =
            rc == LIBUSB_ERROR_NO_DEVICE ? PrinterResult::ConnectionClosed : PrinterResult::WriteFailed;
        return Fail(
            code, QStringLiteral("%1: write failed (%2)").arg(Name(), QString::fromUtf8(usb().strerror(rc))));
    }
    return PrinterResult::Ok;
}

Transport::Chunk UsbTransport::ReadSome(char* buffer, int max, int timeoutMs)
{
    if (handle_ == nullptr)
        return {0, Fail(PrinterResult::PortNotOpen, Name() + QStringLiteral(": the port is not open"))};
    if (endpointIn_ == 0)
        return {0, Fail(PrinterResult::ReadFailed,
                        Name() + QStringLiteral(": the printer sends no answers (no IN endpoint)"))};
    unsigned char packet[InTransferBytes];
    int transferred = 0;
    // libusb takes a time-out of 0 as "wait for ever".
    const int rc = usb().bulk_transfer(handle_, endpointIn_, packet, sizeof packet, &transferred,
                                       static_cast<unsigned>(std::max(1, timeoutMs)));
    // Bytes that arrived are delivered even when rc reports a time-out. With max 1 and 8 bytes
    // received, 1 is returned and the other 7 go to KeepPending.
    if (transferred > 0) {
        const int n = std::min(max, transferred);
        std::copy_n(packet, n, buffer);
        if (transferred > n)
            KeepPending(reinterpret_cast<const char*>(packet) + n, transferred - n);
        return {n, 0};
    }
    // Silence within the limit is no error: zero bytes with code 0.
    if (rc == LIBUSB_SUCCESS || rc == LIBUSB_ERROR_TIMEOUT)
        return {0, 0};
    if (rc == LIBUSB_ERROR_PIPE)
        usb().clear_halt(handle_, endpointIn_);
    const int code =
        rc == LIBUSB_ERROR_NO_DEVICE ? PrinterResult::ConnectionClosed : PrinterResult::ReadFailed;
    return {0,
            Fail(code,
                 QStringLiteral("%1: read failed (%2)").arg(Name(), QString::fromUtf8(usb().strerror(rc))))};
}

} // namespace ppu
