#pragma once
// Users made for a test run and removed after it (useradd and userdel; root only), so that a
// test can save as one user what another one set up.

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <pwd.h>
#include <unistd.h>

namespace Tallyforge {

// A user made for the tests and removed after them, or the reason there is none.
struct ThrowawayUser {
    QByteArray name;
    uid_t uid = 0;
    gid_t gid = 0;
    QString missing;
};

// A user with a group of its own, named after this process and the user's role in the test.
inline ThrowawayUser makeUser(const char* role) {
    ThrowawayUser user;
    user.name = "tf" + QByteArray::number(getpid()) + role;
    if (geteuid() != 0) {
        user.missing = "needs root, to make users of its own";
        return user;
    }
    QProcess add;
    add.start("useradd", {"--no-create-home", "--user-group", "--shell", "/usr/sbin/nologin",
                          QString::fromLatin1(user.name)});
    if (!add.waitForFinished(30000) || add.exitStatus() != QProcess::NormalExit ||
        add.exitCode() != 0) {
        user.missing = "useradd failed: " + QString::fromLocal8Bit(add.readAllStandardError());
        return user;
    }
    const passwd* entry = getpwnam(user.name.constData());
    if (entry == nullptr) {
        user.missing = "the new user is not in the password database";
        return user;
    }
    user.uid = entry->pw_uid;
    user.gid = entry->pw_gid;
    return user;
}

inline void removeUser(const ThrowawayUser& user) {
    if (user.missing.isEmpty()) {
        QProcess::execute("userdel", {QString::fromLatin1(user.name)});
    }
}

} // namespace Tallyforge
