// USB printers on Windows: the rules without system calls, the interface list, and the
// bounded transfers over a named pipe, the stand-in for a printer that Wine offers.
#include "WindowsUsb.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace ppu::WindowsUsb {
namespace {

using Paths = std::vector<std::u16string>;

const char16_t* const PrinterClass = u"{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";

TEST(WindowsUsb, NamesTheOutcomeOfEachSystemError)
{
    const struct {
        unsigned long error;
        Outcome open;
        Outcome transfer;
    } cases[] = {
        {ERROR_FILE_NOT_FOUND, Outcome::Gone, Outcome::Gone},
        {ERROR_PATH_NOT_FOUND, Outcome::Gone, Outcome::Failed},
        {ERROR_DEVICE_NOT_CONNECTED, Outcome::Gone, Outcome::Gone},
        {ERROR_BROKEN_PIPE, Outcome::Failed, Outcome::Gone},
        {ERROR_NO_DATA, Outcome::Failed, Outcome::Gone},
        {ERROR_ACCESS_DENIED, Outcome::Denied, Outcome::Failed},
        {ERROR_SHARING_VIOLATION, Outcome::Busy, Outcome::Failed},
        {ERROR_BUSY, Outcome::Busy, Outcome::Failed},
        {ERROR_OPERATION_ABORTED, Outcome::Failed, Outcome::TimedOut},
        {ERROR_SEM_TIMEOUT, Outcome::Failed, Outcome::TimedOut},
        {ERROR_GEN_FAILURE, Outcome::Failed, Outcome::Failed},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OpenOutcome(c.error), c.open) << c.error;
        EXPECT_EQ(TransferOutcome(c.error), c.transfer) << c.error;
    }
}

TEST(WindowsUsb, ReadsVendorAndProductFromTheInterfacePath)
{
    const struct {
        std::u16string path;
        bool named;
        unsigned vendor;
        unsigned product;
        std::string described;
    } cases[] = {
        {u"\\\\?\\usb#vid_1fc9&pid_2016#A1B2C3#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}", true, 0x1fc9, 0x2016,
         "USB printer 1fc9:2016"},
        {u"\\\\?\\USB#VID_0FE6&PID_811E#6&2a3b&0&1#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}", true, 0x0fe6,
         0x811e, "USB printer 0fe6:811e"},
        {u"\\\\?\\usb#vid_1fc9#A1#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}", false, 0, 0, "USB printer"},
        {u"\\\\?\\usb#vid_1g00&pid_2016#A1", false, 0, 0, "USB printer"},
        {u"\\\\?\\usb#vid_1fc9&pid_20", false, 0, 0, "USB printer"},
        {u"", false, 0, 0, "USB printer"},
    };
    for (const auto& c : cases) {
        unsigned vendor = 0;
        unsigned product = 0;
        ASSERT_EQ(VendorProduct(c.path, vendor, product), c.named) << c.described;
        EXPECT_EQ(vendor, c.vendor);
        EXPECT_EQ(product, c.product);
        EXPECT_EQ(Describe(c.path), c.described);
    }
}

TEST(WindowsUsb, CountsPrintersInAnOrderThatOutlastsTheSystemsListing)
{
    const std::u16string a = u"\\\\?\\usb#vid_0fe6&pid_811e#6&1&0&2#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
    const std::u16string b = u"\\\\?\\USB#VID_1FC9&PID_2016#A1#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
    const std::u16string c = u"\\\\?\\usb#vid_1fc9&pid_2016#b2#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
    // However SetupAPI happens to list them, the same printers get the same numbers; one
    // interface listed twice (in another case) is one printer.
    EXPECT_EQ(InPortOrder({c, a, b}), (Paths{a, b, c}));
    EXPECT_EQ(InPortOrder({b, c, a}), (Paths{a, b, c}));
    const std::u16string bAgain = u"\\\\?\\usb#vid_1fc9&pid_2016#a1#{28D78FAD-5A12-11D1-AE5B-0000F803A8C2}";
    EXPECT_EQ(InPortOrder({bAgain, b}).size(), 1u);
    EXPECT_TRUE(InPortOrder({}).empty());

    // The port strings are those the printer list stores on every system.
    EXPECT_EQ(PortString(0), "USB");
    EXPECT_EQ(PortString(1), "USB2");
    EXPECT_EQ(PortString(11), "USB12");
}

TEST(WindowsUsb, ListsOnlyPresentUsbPrinterInterfacesInPortOrder)
{
    // Wine has no USB printers: the list is empty there, and must come back cleanly.
    const Paths paths = PrinterPaths();
    EXPECT_EQ(paths, InPortOrder(paths));
    for (const std::u16string& path : paths) {
        std::u16string folded = path;
        for (char16_t& ch : folded)
            ch = ch >= u'A' && ch <= u'Z' ? static_cast<char16_t>(ch - u'A' + u'a') : ch;
        EXPECT_NE(folded.find(PrinterClass), std::u16string::npos);
    }
}

TEST(WindowsUsb, OpeningAPrinterThatIsGoneSaysSo)
{
    Device device;
    const std::u16string missing =
        u"\\\\?\\usb#vid_ffff&pid_fffe#no-such-printer#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
    EXPECT_EQ(device.Open(missing), Outcome::Gone) << device.LastError();
    EXPECT_FALSE(device.IsOpen());
    EXPECT_FALSE(SystemErrorText(device.LastError()).empty());

    // Nothing is moved on a printer that is not open.
    char byte = 'x';
    std::size_t moved = 1;
    EXPECT_EQ(device.Write(&byte, 1, 100, moved), Outcome::Failed);
    EXPECT_EQ(moved, 0u);
    EXPECT_EQ(device.Read(&byte, 1, 100, moved), Outcome::Failed);
    EXPECT_TRUE(device.DeviceIdAnswer().empty());
}

// The far end of a named pipe, standing in for the printer: a device opened by its path
// with CreateFileW, whose reads and writes wait like a printer's.
class PrinterStandIn {
public:
    explicit PrinterStandIn(DWORD bufferBytes)
    {
        path_ = u"\\\\.\\pipe\\ppu-usb-stand-in-" +
                std::u16string(
                    reinterpret_cast<const char16_t*>(std::to_wstring(GetCurrentProcessId()).c_str())) +
                u"-" + std::u16string(reinterpret_cast<const char16_t*>(std::to_wstring(++count_).c_str()));
        pipe_ = CreateNamedPipeW(reinterpret_cast<const wchar_t*>(path_.c_str()), PIPE_ACCESS_DUPLEX,
                                 PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, 1, bufferBytes, bufferBytes,
                                 0, nullptr);
    }
    ~PrinterStandIn() { Hang(); }
    bool Ready() const { return pipe_ != INVALID_HANDLE_VALUE; }
    const std::u16string& Path() const { return path_; }

    std::string Take(DWORD bytes)
    {
        std::string got(bytes, '\0');
        DWORD n = 0;
        DWORD total = 0;
        while (total < bytes && ReadFile(pipe_, got.data() + total, bytes - total, &n, nullptr) && n > 0)
            total += n;
        got.resize(total);
        return got;
    }
    bool Send(const std::string& bytes)
    {
        DWORD n = 0;
        return WriteFile(pipe_, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) &&
               n == bytes.size();
    }
    void Hang()
    {
        if (pipe_ != INVALID_HANDLE_VALUE)
            CloseHandle(pipe_);
        pipe_ = INVALID_HANDLE_VALUE;
    }

private:
    static inline int count_ = 0;
    std::u16string path_;
    HANDLE pipe_ = INVALID_HANDLE_VALUE;
};

TEST(WindowsUsb, TransfersWaitNoLongerThanTheirTimeLimits)
{
    PrinterStandIn printer(4096);
    ASSERT_TRUE(printer.Ready());
    Device device;
    ASSERT_EQ(device.Open(printer.Path()), Outcome::Done) << device.LastError();
    ASSERT_TRUE(device.IsOpen());

    // What is written arrives whole; what the printer sends is read.
    const std::string job = "SIZE 40 mm,30 mm\r\nPRINT 1\r\n";
    std::size_t moved = 0;
    EXPECT_EQ(device.Write(job.data(), job.size(), 2000, moved), Outcome::Done);
    EXPECT_EQ(moved, job.size());
    EXPECT_EQ(printer.Take(static_cast<DWORD>(job.size())), job);
    ASSERT_TRUE(printer.Send("OK\r\n"));
    char answer[4096];
    EXPECT_EQ(device.Read(answer, sizeof answer, 2000, moved), Outcome::Done);
    EXPECT_EQ(std::string(answer, moved), "OK\r\n");

    // A printer with nothing to say: the read ends empty once its time is up, and is not
    // a failure.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(device.Read(answer, sizeof answer, 100, moved), Outcome::Done);
    EXPECT_EQ(moved, 0u);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(90));

    // A printer that takes nothing: the write ends at its time limit with what went.
    const std::string large(1 << 20, 'x');
    EXPECT_EQ(device.Write(large.data(), large.size(), 150, moved), Outcome::TimedOut);
    EXPECT_LT(moved, large.size());

    // The pipe itself answers no printer requests.
    EXPECT_TRUE(device.DeviceIdAnswer().empty());

    // A printer that went away.
    printer.Hang();
    EXPECT_EQ(device.Write(job.data(), job.size(), 1000, moved), Outcome::Gone) << device.LastError();
    EXPECT_EQ(device.Read(answer, sizeof answer, 1000, moved), Outcome::Gone) << device.LastError();
    device.Close();
    EXPECT_FALSE(device.IsOpen());
}

} // namespace
} // namespace ppu::WindowsUsb
