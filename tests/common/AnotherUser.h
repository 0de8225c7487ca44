#pragma once

#include <functional>
#include <pwd.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace AnotherUser {

// Runs `work` on a thread of its own, as the user "nobody" when the test runs as root (whom no
// mode stops); false when that user cannot be taken on.
inline bool run(const std::function<void()> &work)
{
    bool ran = false;
    std::thread([&] {
        if (::geteuid() == 0) {
            const passwd *nobody = ::getpwnam("nobody");
            // Raw calls change this thread's user and groups only, not the whole test's.
            if (!nobody || ::syscall(SYS_setgroups, 0, nullptr) != 0
                || ::syscall(SYS_setresgid, nobody->pw_gid, nobody->pw_gid, 0) != 0
                || ::syscall(SYS_setresuid, nobody->pw_uid, nobody->pw_uid, 0) != 0)
                return;
        }
        work();
        ran = true;
    }).join();
    return ran;
}

} // namespace AnotherUser
