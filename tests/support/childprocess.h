#pragma once
// Running test code in a forked child (POSIX): for process limits, identities and kills
// that must not reach the test runner.

#include <QByteArray>

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace Tallyforge {

// Runs body in a forked child and returns what the child reported, and how it ended if not
// normally. The child never returns into the test framework.
inline QByteArray runInChild(const std::function<QByteArray()>& body) {
    int fds[2];
    if (pipe(fds) != 0) {
        return "pipe failed";
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        QByteArray report;
        try {
            report = body();
        } catch (...) {
            report = "child threw";
        }
        const ssize_t ignored = write(fds[1], report.constData(), size_t(report.size()));
        static_cast<void>(ignored);
        _exit(0);
    }
    close(fds[1]);
    QByteArray report;
    char chunk[256];
    for (ssize_t got; (got = read(fds[0], chunk, sizeof chunk)) > 0;) {
        report.append(chunk, got);
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) {
        report += "killed by signal " + QByteArray::number(WTERMSIG(status));
    } else if (!WIFEXITED(status)) {
        report += " (child died)";
    }
    return report;
}

} // namespace Tallyforge
