// The system calls behind USB printers on Windows: SetupAPI lists the interfaces of the
// USB printer class, CreateFileW opens one, overlapped reads and writes bound each wait.
#include "WindowsUsb.h"

#include <windows.h>

#include <setupapi.h>

#include <algorithm>
#include <chrono>

namespace ppu::WindowsUsb {
namespace {

// The device interface class of USB printers, {28d78fad-5a12-11d1-ae5b-0000f803a8c2}.
const GUID UsbPrinterInterface = {
    0x28d78fad, 0x5a12, 0x11d1, {0xae, 0x5b, 0x00, 0x00, 0xf8, 0x03, 0xa8, 0xc2}};

// The request of the USB printing support for the printer's IEEE 1284 device ID:
// CTL_CODE(FILE_DEVICE_UNKNOWN, 13, METHOD_BUFFERED, FILE_ANY_ACCESS).
constexpr DWORD GetDeviceIdRequest = (0x22u << 16) | (13u << 2);

// A device ID is at most 64 KiB by its two length bytes; printers send a few hundred.
constexpr DWORD DeviceIdBytes = 64 * 1024;

// A read that the printing support ends at once with nothing is asked again after this
// pause, until the caller's time runs out.
constexpr int EmptyReadPauseMs = 5;

HANDLE handleOf(void* handle)
{
    return static_cast<HANDLE>(handle);
}

} // namespace

std::vector<std::u16string> PrinterPaths()
{
    HDEVINFO set =
        SetupDiGetClassDevsW(&UsbPrinterInterface, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE)
        return {};
    std::vector<std::u16string> paths;
    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = sizeof data;
    for (DWORD i = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &UsbPrinterInterface, i, &data); ++i) {
        DWORD needed = 0;
        SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &needed, nullptr);
        if (needed < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W))
            continue;
        // The detail is a header followed by the path; the buffer is aligned for the header.
        std::vector<DWORD> buffer((needed + sizeof(DWORD) - 1) / sizeof(DWORD));
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        if (SetupDiGetDeviceInterfaceDetailW(set, &data, detail, needed, nullptr, nullptr) &&
            detail->DevicePath[0] != L'\0')
            paths.emplace_back(reinterpret_cast<const char16_t*>(detail->DevicePath));
    }
    SetupDiDestroyDeviceInfoList(set);
    return InPortOrder(std::move(paths));
}

std::string SystemErrorText(unsigned long systemError)
{
    char* text = nullptr;
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, systemError, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                        reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length > 0 && text != nullptr ? std::string(text, length) : std::string();
    if (text != nullptr)
        LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' ||
                                message.back() == '.'))
        message.pop_back();
    return message.empty() ? "system error " + std::to_string(systemError) : message;
}

Device::~Device()
{
    Close();
}

Outcome Device::Open(const std::u16string& path)
{
    Close();
    HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OVERLAPPED, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        lastError_ = GetLastError();
        return OpenOutcome(lastError_);
    }
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (event == nullptr) {
        lastError_ = GetLastError();
        CloseHandle(handle);
        return Outcome::Failed;
    }
    handle_ = handle;
    event_ = event;
    return Outcome::Done;
}

void Device::Close()
{
    if (handle_ != nullptr) {
        CancelIoEx(handleOf(handle_), nullptr);
        CloseHandle(handleOf(handle_));
        handle_ = nullptr;
    }
    if (event_ != nullptr) {
        CloseHandle(handleOf(event_));
        event_ = nullptr;
    }
}

Outcome Device::Transfer(bool write, char* buffer, std::size_t size, int waitMs, std::size_t& done)
{
    done = 0;
    if (handle_ == nullptr) {
        lastError_ = ERROR_INVALID_HANDLE;
        return Outcome::Failed;
    }
    HANDLE handle = handleOf(handle_);
    OVERLAPPED overlapped{};
    overlapped.hEvent = handleOf(event_);
    ResetEvent(overlapped.hEvent);
    const DWORD count = static_cast<DWORD>(std::min<std::size_t>(size, MAXDWORD));
    const BOOL started = write ? WriteFile(handle, buffer, count, nullptr, &overlapped)
                               : ReadFile(handle, buffer, count, nullptr, &overlapped);
    if (!started && GetLastError() != ERROR_IO_PENDING) {
        lastError_ = GetLastError();
        return TransferOutcome(lastError_);
    }
    bool cancelled = false;
    if (!started &&
        WaitForSingleObject(overlapped.hEvent, static_cast<DWORD>(std::max(0, waitMs))) != WAIT_OBJECT_0) {
        CancelIoEx(handle, &overlapped);
        cancelled = true;
    }
    // Waits for the end of the transfer, which a cancel brings at once; what moved before
    // the cancel is counted.
    DWORD moved = 0;
    const BOOL finished = GetOverlappedResult(handle, &overlapped, &moved, TRUE);
    done = moved;
    if (!finished) {
        lastError_ = GetLastError();
        if (cancelled && lastError_ == ERROR_OPERATION_ABORTED)
            return Outcome::TimedOut;
        return TransferOutcome(lastError_);
    }
    return cancelled && moved < count ? Outcome::TimedOut : Outcome::Done;
}

Outcome Device::Write(const char* data, std::size_t size, int waitMs, std::size_t& written)
{
    // WriteFile only reads the buffer.
    return Transfer(true, const_cast<char*>(data), size, waitMs, written);
}

Outcome Device::Read(char* buffer, std::size_t max, int waitMs, std::size_t& got)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(std::max(0, waitMs));
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        const Outcome outcome =
            Transfer(false, buffer, max, static_cast<int>(std::max<long long>(0, left)), got);
        if (got > 0 || (outcome != Outcome::Done && outcome != Outcome::TimedOut))
            return outcome == Outcome::TimedOut ? Outcome::Done : outcome;
        // Nothing came: the printer had nothing to say within the time, or the printing
        // support ended the read at once; ask again while the caller's time lasts.
        const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (rest <= 0)
            return Outcome::Done;
        Sleep(static_cast<DWORD>(std::min<long long>(rest, EmptyReadPauseMs)));
    }
}

std::string Device::DeviceIdAnswer()
{
    if (handle_ == nullptr)
        return {};
    std::string answer(DeviceIdBytes, '\0');
    OVERLAPPED overlapped{};
    overlapped.hEvent = handleOf(event_);
    ResetEvent(overlapped.hEvent);
    DWORD got = 0;
    HANDLE handle = handleOf(handle_);
    BOOL ok = DeviceIoControl(handle, GetDeviceIdRequest, nullptr, 0, answer.data(), DeviceIdBytes, nullptr,
                              &overlapped);
    if (!ok && GetLastError() == ERROR_IO_PENDING) {
        // A printer answers its ID at once; one that does not is not waited for long.
        if (WaitForSingleObject(overlapped.hEvent, 1000) != WAIT_OBJECT_0)
            CancelIoEx(handle, &overlapped);
        ok = TRUE;
    }
    if (!ok || !GetOverlappedResult(handle, &overlapped, &got, TRUE)) {
        lastError_ = GetLastError();
        return {};
    }
    answer.resize(got);
    return answer;
}

} // namespace ppu::WindowsUsb
