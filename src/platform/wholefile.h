#pragma once
// Replacing a file whole: every save of the program goes through here.
//
// The new content goes to a temporary file of its own beside the file, "<name>.~vedir.XXXXXXXXXXXX.tmp"
// (twelve letters or digits chosen at random; the name shortened first where the whole would pass the
// 255 bytes a name may have), created only when no file has that name. It takes the file's name only
// once it is complete and on the disk. So the file is always either the old one or the whole new one:
// on any failure the temporary is removed and the old file stays as it was.
//
// Permissions. While it is written the temporary is readable by its owner alone, and only where the
// old file is readable by its owner (mode 0600 or 0200; a new file's is 0666 less the umask, or what
// the folder's default ACL gives a new file). At the commit it takes, in this order, the owner and
// group of the old file where this process may give them (otherwise the file becomes this process's),
// the old file's access ACL exactly (named users and groups, mask; also a plain one, so that nothing
// stays of what the folder's default ACL gave the temporary) and the old file's permissions, whose
// group bits are the ACL's mask. So at no moment may anybody read or write the temporary who may not
// read or write the old file. Where the file system keeps no ACLs the permissions alone are copied; where
// it keeps them but refuses the old file's ACL on the new one, the save fails with the reason. A file
// that its user may not write is not replaced: the save stops with «permissão negada» before anything is
// made when the system says this process may not write it (access with the effective ids; a read-only
// file system gives its own reason), and also when the file has no write permission bit at all, for
// anybody: the user has protected it, and a process of root's, which the system lets write anything,
// respects that too. The same test is made again at the commit.
//
// Links. A name that is a symbolic link is followed link after link (a relative one from the folder of
// the link that holds it; more than 40 fail with «vínculos simbólicos demais no caminho»); the file at
// the end of the chain is replaced, or created where the last link names no file, and the links stay.
//
// Clean-up. The writer holds its temporary until the rename with two locks: flock, and an open-file-
// description write lock on the whole file (fcntl F_OFD_SETLK), which is the one that reaches other
// machines on a network folder; the system lets both go when the process ends, however it ends. A file
// system without locks does not stop the save. Before each save, the temporaries of the same file that
// a killed save left are removed: names of the form above for that file, and of those only the ones
// held by nobody: this process takes both locks itself (its fcntl lock also meets the classic POSIX
// locks of other processes) and, where the system grants it, a write lease, which shows that no other
// process has the file open. A lease refused for another reason than that (not the owner, a network
// file system) leaves the decision to the locks; a file system without locks lets nothing be removed.
// The name is checked to be still the same file just before it is removed. A set's private folder of
// that name (see WholeFileSet) is settled the same way. Every other file stays.
//
// Failures raise WholeFileError, a FileError with «Não foi possível gravar o arquivo "<name>":
// <reason>.», the reason in Portuguese (see systemerrors.h).
#include "errors.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QIODevice;
class WholeFileSet;

// The failure of a WholeFile: its message, and apart the step that failed and the reason alone, for a
// writer that words its messages its own way.
class WholeFileError : public FileError {
  public:
    enum class Step { Create, Write, Commit };
    WholeFileError(const QString& message, Step step, QString reason)
        : FileError(message), m_step(step), m_reason(std::move(reason)) {}
    Step step() const { return m_step; }
    const QString& reason() const { return m_reason; }

  private:
    Step m_step;
    QString m_reason;
};

class WholeFile {
  public:
    // Reserves the temporary of the file at nativePath (a path of this machine), after removing what
    // killed saves of that file left; shownName names the file in messages (the path when empty).
    explicit WholeFile(const QString& nativePath, const QString& shownName = {});
    // Not committed: the temporary is removed, the file stays as it was.
    ~WholeFile();
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    // The file that commit() replaces or creates: the end of the chain of links the path may be.
    QString path() const { return m_path; }
    // For a writer that opens files by name: the temporary's path. The writer must write that file
    // where it is (open it for writing; never remove or rename it), and be done before commit().
    QString temporaryPath() const;
    // The temporary as a device open for writing (buffered: its last bytes go out at commit()).
    QIODevice& device();
    void write(const QByteArray& bytes) { write(bytes.constData(), bytes.size()); }
    void write(const char* data, qsizetype size);

    // Puts the temporary on the disk with the old file's owner and permissions and gives it the file's
    // name.
    void commit();
    // Gives up: removes the temporary and raises FileError with the reason; without one, the reason
    // of a failed write through device(), if any.
    [[noreturn]] void fail(const QString& reason = {});

    // The whole write of a content held in memory.
    static void replace(const QString& nativePath, const QByteArray& bytes, const QString& shownName = {});
    // Removes what killed saves of the file at nativePath left (as the constructor does).
    static void removeLeftovers(const QString& nativePath);

  private:
    friend class WholeFileSet;
    class Device;
    WholeFile(const QString& nativePath, const QString& shownName, WholeFileSet* set);
    void prepare(); // all of commit() but the rename
    void finish();  // after the rename
    void discard();
    void park();         // a file of a set: closed until it is written again
    int openedFd();      // the temporary's descriptor, opened again where parked; -1 with errno
    QString m_path;      // the file to replace (the end of a chain of links)
    QString m_shownName; // the file as messages name it
    QByteArray m_temporary;
    int m_fd = -1;
    bool m_inSet = false;
    bool m_prepared = false;
    WholeFileError::Step m_step = WholeFileError::Step::Create;
    std::unique_ptr<Device> m_device;
};

// Several files replaced as one set (a report's pages saved as pictures): all of them or none, with
// one of its files open at a time whatever the size of the set (and the lock of each private folder).
//
// The set's temporaries are kept in a private folder beside its first file of each folder, named as a
// temporary of that file ("<name>.~vedir.XXXXXXXXXXXX.tmp", mode 0700), which the set holds through
// the one lock file inside (both locks, as a temporary is held): so a file of the set is closed once
// the next is added (opened again only if written again), and no clean-up takes it meanwhile. Every
// new file is written and put on the disk first, one at a time; then the files that each new one
// replaces, and the files to remove, are kept as hard links in the private folder, and a journal of
// the renames and removals to come is put on the disk there; only then does each new file take its
// name, and after that the files to remove go. A failure before the first rename leaves every file as
// it was. A rename or a removal that fails midway puts the earlier files back from their links.
//
// A kill. Where the process is killed while the files take their names, the set is left in part until
// the next save of a file of that name, whose clean-up settles it (a private folder whose lock nobody
// holds): it completes the journal's renames and removals, or, where it finds that a failure had begun
// to undo them, puts the earlier files back; a name that another file has taken since the journal was
// written keeps that file. A journal that is not whole (a kill before the first rename) leaves every
// file as it was. So after that clean-up the set is whole, new or old; between the kill and that save
// the pages are each whole, but some are new and some old. The journal holds names of the folder
// alone; a set over several folders has one private folder and journal in each, each settled by a save
// of a name there.
//
// Where the file system makes no hard links, a failure midway (rare: the files are already on the
// disk) leaves the files renamed until then, and an undo after a kill cannot put earlier files back.
class WholeFileSet {
  public:
    WholeFileSet();
    ~WholeFileSet(); // not committed: every temporary is removed, every file stays as it was
    WholeFileSet(const WholeFileSet&) = delete;
    WholeFileSet& operator=(const WholeFileSet&) = delete;

    // A file of the set, to be written through the WholeFile given back, best before the next file is
    // added (which closes it: writing it later opens it again).
    WholeFile& add(const QString& nativePath, const QString& shownName = {});
    // A file that goes when the set is committed. One that its user may not write is refused here, as a
    // file to replace is.
    void remove(const QString& nativePath, const QString& shownName = {});
    void commit();

    // For tests: called before each rename or removal of a commit (step 1, 2, ...), and before each
    // step that a failure undoes (step -1, -2, ...). A result other than 0 makes that rename or removal
    // fail with that reason (errno); a test's process may also end itself there, as a kill would.
    static void setStepHook(int (*hook)(int step));

  private:
    class Place;
    struct Removed {
        QByteArray path;
        QString shownName;
    };
    friend class WholeFile;
    Place& placeFor(const QString& folder, const QString& stem, const QString& shownName);
    QByteArray newTemporary(const QString& folder, const QString& stem, const QString& shownName);
    std::vector<std::unique_ptr<WholeFile>> m_files;
    std::vector<Removed> m_removed;
    std::vector<std::unique_ptr<Place>> m_places;
};
