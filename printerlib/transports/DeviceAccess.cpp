/*
 * Tests whether the current user may read and write a device node and, for a refusal, words the
 * reason and the remedy. MayOpenDevice gives the plain answer; DeviceAccessAdvice describes the
 * node's owner, group and mode and then adds clauses chosen by group rights, group membership and
 * the kind of path. Both judge by the effective user and neither opens the node. Nothing is
 * cached, so every call looks at the file system afresh.
 */
#include "DeviceAccess.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ppu {
namespace {

QString userName(uid_t uid)
{
    // The record belongs to the C library and a later lookup may overwrite it, so the name is
    // copied out at once. An id without an entry is shown as its number.
    const passwd* entry = ::getpwuid(uid);
    return entry != nullptr ? QString::fromLocal8Bit(entry->pw_name) : QString::number(uid);
}

QString groupName(gid_t gid)
{
    const group* entry = ::getgrgid(gid);
    return entry != nullptr ? QString::fromLocal8Bit(entry->gr_name) : QString::number(gid);
}

// Whether the system lists the user in the group, as its members or as the user's
// own group. A session keeps the groups it began with, so such a user may still be
// refused until the next login.
bool listedInGroup(uid_t uid, gid_t gid)
{
    const passwd* user = ::getpwuid(uid);
    if (user == nullptr)
        return false;
    // The user's own group is checked separately because the group's member list usually leaves
    // out those who have it as their primary group.
    if (user->pw_gid == gid)
        return true;
    const QByteArray name(user->pw_name);
    const group* entry = ::getgrgid(gid);
    if (entry == nullptr)
        return false;
    for (char** member = entry->gr_mem; member != nullptr && *member != nullptr; ++member) {
        if (name == *member)
            return true;
    }
    return false;
}

// "crw-rw----", as ls shows it.
QString modeText(mode_t mode)
{
    QString text;
    // Types without a letter here, such as sockets, get "-" like a plain file.
    text += S_ISCHR(mode) ? u'c' : S_ISBLK(mode) ? u'b' : S_ISFIFO(mode) ? u'p' : S_ISDIR(mode) ? u'd' : u'-';
    const mode_t bits[] = {S_IRUSR, S_IWUSR, S_IXUSR, S_IRGRP, S_IWGRP, S_IXGRP, S_IROTH, S_IWOTH, S_IXOTH};
    const char letters[] = "rwxrwxrwx";
    // Bits and letters share one index, so their orders must match. A character device with mode
    // 0620 gives "crw--w----".
    for (int i = 0; i < 9; ++i)
        text += (mode & bits[i]) != 0 ? QChar::fromLatin1(letters[i]) : u'-';
    return text;
}

bool isUsbPrinterNode(const QString& path)
{
    return path.startsWith(QLatin1String("/dev/bus/usb/")) || path.startsWith(QLatin1String("/dev/usb/"));
}

} // namespace

bool MayOpenDevice(const QString& path)
{
    const QByteArray node = QFile::encodeName(path);
    struct stat status {};
    // A stat that fails for whatever reason counts as open, not only a missing node; the real
    // error then shows when the port is opened.
    if (::stat(node.constData(), &status) != 0)
        return true;
    // AT_EACCESS checks the effective ids, as opening the node would; without it the real ids
    // would count.
    return ::faccessat(AT_FDCWD, node.constData(), R_OK | W_OK, AT_EACCESS) == 0;
}

QString UsbPrinterRuleName()
{
    return QStringLiteral(PPU_UDEV_RULE);
}

bool UsbPrinterRuleInstalled()
{
    // The folders udev reads its rules from, the administrator's first.
    for (const char* folder : {"/etc/udev/rules.d/", "/run/udev/rules.d/", "/usr/local/lib/udev/rules.d/",
                               "/usr/lib/udev/rules.d/", "/lib/udev/rules.d/"}) {
        // The first folder holding a file of that name settles it; the content is not read.
        if (QFileInfo::exists(QLatin1String(folder) + UsbPrinterRuleName()))
            return true;
    }
    return false;
}

QString DeviceAccessAdvice(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    const uid_t uid = ::geteuid();
    const QString user = userName(uid);
    const QString group = groupName(status.st_gid);
    // All values go into one arg call, which fills the places in a single pass, so a "%1" inside a
    // path is not taken for a place to fill.
    QString text = QStringLiteral("%1 may not read and write %2, which belongs to %3:%4 (%5)")
                       .arg(user, path, userName(status.st_uid), group, modeText(status.st_mode));

    const mode_t groupRights = S_IRGRP | S_IWGRP;
    // Both group bits are needed: mode 0640 leaves only the read bit and gives false, 0660 gives
    // true. Group 0 is left out, so the text does not suggest joining it.
    const bool groupMay = status.st_gid != 0 && (status.st_mode & groupRights) == groupRights;
    if (groupMay && listedInGroup(uid, status.st_gid))
        text += QStringLiteral("; %1 was made a member of the group %2 after this session began: log out and "
                               "in again")
                    .arg(user, group);
    else if (groupMay)
        text +=
            QStringLiteral("; members of the group %2 may use it: run \"sudo adduser %1 %2\", then log out "
                           "and in again")
                .arg(user, group);

    // USB nodes get the rule clause on top of a group clause. Other nodes get the closing clause
    // only when the group offers no way in, so a serial line with mode 0660 and a group other than
    // 0 ends with the group advice.
    if (isUsbPrinterNode(path)) {
        if (UsbPrinterRuleInstalled())
            text += QStringLiteral("; the udev rule %1 gives the user at the desk access to USB printers: "
                                   "unplug the printer and plug it in again")
                        .arg(UsbPrinterRuleName());
        else
            text += QStringLiteral("; the udev rule %1 of the utility's package gives the user at the desk "
                                   "access to USB printers: install the package (or copy the rule into "
                                   "/etc/udev/rules.d) and plug the printer in again")
                        .arg(UsbPrinterRuleName());
    } else if (!groupMay) {
        text += QStringLiteral("; only %1 may use it, until an administrator grants access (a group with "
                               "read and write rights, or a udev rule)")
                    .arg(userName(status.st_uid));
    }
    return text;
}

} // namespace ppu
