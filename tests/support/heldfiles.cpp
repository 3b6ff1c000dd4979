/*
 * Helps tests with files that another process holds, and with root that lacks some powers.
 * FileHeldElsewhere forks a child that opens the path and takes a flock or a whole-file POSIX
 * write lock, or only opens it for writing. The child answers 'y' or 'n' over a pipe and sleeps
 * until the destructor kills and reaps it. LeasesWork probes whether a folder grants write leases.
 * WithoutRootPowers clears effective capabilities and puts the saved sets back when destroyed.
 */
#include "heldfiles.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

FileHeldElsewhere::FileHeldElsewhere(const QString& path, Way way) {
    const QByteArray native = QFile::encodeName(path);
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return;
    m_child = ::fork();
    if (m_child == 0) {
        // Only calls that are safe after a fork of a process with threads.
        const int fd = ::open(native.constData(), way == Way::Flock ? O_RDONLY : O_WRONLY);
        bool held = fd >= 0;
        // LOCK_NB makes the child fail at once, instead of blocking, when someone else already
        // holds the lock.
        if (held && way == Way::Flock) held = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (held && way == Way::PosixLock) {
            // A zeroed range (start 0, length 0) covers the whole file, however long it grows.
            struct flock range {};
            range.l_type = F_WRLCK;
            range.l_whence = SEEK_SET;
            held = ::fcntl(fd, F_SETLK, &range) == 0;
        }
        const char answer = held ? 'y' : 'n';
        (void)!::write(pipeFds[1], &answer, 1);
        // The child never returns, so its descriptor and lock stay held until SIGKILL.
        for (;;)
            ::pause();
    }
    ::close(pipeFds[1]);
    // A failed fork, or a child that dies before writing, leaves 'n' (read then returns 0 or is
    // skipped).
    char answer = 'n';
    if (m_child > 0)
        while (::read(pipeFds[0], &answer, 1) < 0 && errno == EINTR) {
        }
    ::close(pipeFds[0]);
    m_holds = answer == 'y';
}

FileHeldElsewhere::~FileHeldElsewhere() {
    if (m_child <= 0) return;
    ::kill(m_child, SIGKILL);
    ::waitpid(m_child, nullptr, 0);
}

bool LeasesWork(const QString& folder) {
    const QByteArray probe = QFile::encodeName(folder + QStringLiteral("/lease-probe"));
    const int fd = ::open(probe.constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // A write lease is refused when the file system does not support leases or the caller lacks
    // the power.
    const bool works = ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0;
    if (works) ::fcntl(fd, F_SETLEASE, F_UNLCK);
    ::close(fd);
    ::unlink(probe.constData());
    return works;
}

WithoutRootPowers::WithoutRootPowers(int powers) {
    // A process that is not root has nothing to drop, so this counts as working.
    if (::geteuid() != 0) {
        m_works = true;
        return;
    }
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct sets[2];
    if (::syscall(SYS_capget, &header, sets) != 0) return;
    static_assert(sizeof(sets) == sizeof(m_saved));
    std::memcpy(m_saved, sets, sizeof(sets));
    // Each 32-bit word holds 32 capabilities: capability 33 clears bit 1 of sets[1].
    auto drop = [&](int capability) { sets[capability / 32].effective &= ~(1u << (capability % 32)); };
    if (powers & PermissionBits)
        for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            drop(capability);
    if (powers & Leases) drop(CAP_LEASE);
    // Only the effective set changes; the permitted set stays, which lets the destructor raise
    // them again.
    m_dropped = m_works = ::syscall(SYS_capset, &header, sets) == 0;
}

WithoutRootPowers::~WithoutRootPowers() {
    if (!m_dropped) return;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct sets[2];
    std::memcpy(sets, m_saved, sizeof(sets));
    ::syscall(SYS_capset, &header, sets);
}
