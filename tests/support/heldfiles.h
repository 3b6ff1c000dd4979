#pragma once
// Files as other processes hold them, and permission bits that bind a process of root's too: for the
// tests of what a save may remove or replace.
#include <QString>

#include <sys/types.h>

// A child process that holds a file until this object goes (the child is then killed).
class FileHeldElsewhere {
  public:
    enum class Way {
        Flock,          // flock(LOCK_EX), as a save of this program does
        PosixLock,      // a classic fcntl write lock over the whole file (F_SETLK)
        OpenForWriting, // open for writing, no lock
    };
    FileHeldElsewhere(const QString& path, Way way);
    ~FileHeldElsewhere();
    FileHeldElsewhere(const FileHeldElsewhere&) = delete;
    FileHeldElsewhere& operator=(const FileHeldElsewhere&) = delete;
    // Whether the child holds the file (false when it could not open or lock it).
    bool holds() const { return m_holds; }

  private:
    pid_t m_child = -1;
    bool m_holds = false;
};

// Whether the system grants this process a write lease on a file of the folder: where it does not, a
// save cannot see that another process has a file open without a lock.
bool LeasesWork(const QString& folder);

// While it lives, the calling thread of a process of root's lacks some of root's powers (their
// capabilities leave its effective set; other threads keep theirs): it is refused what the permission
// bits refuse, or leases on files that are not its own, as a process of another user is.
class WithoutRootPowers {
  public:
    enum Power { PermissionBits = 1, Leases = 2 };
    explicit WithoutRootPowers(int powers);
    ~WithoutRootPowers();
    WithoutRootPowers(const WithoutRootPowers&) = delete;
    WithoutRootPowers& operator=(const WithoutRootPowers&) = delete;
    // False where the capabilities could not be dropped (a process not root's lacks them anyway).
    bool works() const { return m_works; }

  private:
    bool m_dropped = false;
    bool m_works = false;
    unsigned m_saved[6] = {}; // the thread's capability sets, as capget gave them
};
