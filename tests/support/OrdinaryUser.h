#pragma once

#include <QFile>
#include <QString>

#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace ppu::test {

// Runs a step in a child process as an ordinary user (root is not held back by
// file permissions; an ordinary user runs it as itself) and returns its exit code:
// 0 when the step returned true, 1 when false, 2 when it threw, NoReach when that
// user cannot reach the folder the step works in. GoogleTest assertions do not cross
// the process boundary: a step reports what went wrong on standard error.
constexpr int NoReach = 4;
constexpr uid_t OrdinaryUserId = 65534;
inline int RunAsOrdinaryUser(const QString& folder, const std::function<bool()>& step)
{
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgid(OrdinaryUserId) != 0 || setuid(OrdinaryUserId) != 0))
            _exit(3);
        if (access(QFile::encodeName(folder).constData(), R_OK | X_OK) != 0)
            _exit(NoReach);
        bool ok = false;
        try {
            ok = step();
        } catch (...) {
            _exit(2);
        }
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace ppu::test
