#pragma once
// Replacing a file whole: every save of the program goes through here.
//
// The new content goes to a temporary file of its own beside the file ("<name>.~XXXXXX.tmp", six
// letters or digits chosen at random and created only when no file has that name), which takes the
// file's name only once it is complete and on the disk. So the file is always either the old one or
// the whole new one: on any failure the temporary is removed and the old file stays as it was. The
// new file keeps the permissions of the one it replaces; a name that is a link replaces the file the
// link points to, and the link stays.
//
// The process that writes a temporary holds a lock on it until it is renamed; the system drops the
// lock when the process ends, however it ends. Each save first removes the temporaries of earlier
// saves of the same file that nobody holds (left by a save that was killed on the way), and no other
// file.
//
// Failures raise WholeFileError, a FileError with «Não foi possível gravar o arquivo "<name>":
// <reason>.», the reason in Portuguese (see systemerrors.h).
#include "errors.h"

#include <QByteArray>
#include <QString>

#include <memory>

class QIODevice;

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
    // Reserves the temporary of the file at nativePath (a path of this machine); shownName names the
    // file in messages (the path when empty).
    explicit WholeFile(const QString& nativePath, const QString& shownName = {});
    // Not committed: the temporary is removed, the file stays as it was.
    ~WholeFile();
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    // For a writer that opens files by name: the temporary's path. The writer must write that file
    // where it is (open it for writing; never remove or rename it), and be done before commit().
    QString temporaryPath() const;
    // The temporary as a device open for writing (buffered: its last bytes go out at commit()).
    QIODevice& device();
    void write(const QByteArray& bytes) { write(bytes.constData(), bytes.size()); }
    void write(const char* data, qsizetype size);

    // Puts the temporary on the disk with the old file's permissions and gives it the file's name.
    void commit();
    // Gives up: removes the temporary and raises FileError with the reason; without one, the reason
    // of a failed write through device(), if any.
    [[noreturn]] void fail(const QString& reason = {});

    // The whole write of a content held in memory.
    static void replace(const QString& nativePath, const QByteArray& bytes, const QString& shownName = {});
    // The name of the file whose temporary a name in a folder is; empty when it is no temporary.
    static QString fileOfTemporary(const QString& name);

  private:
    class Device;
    void discard();
    QString m_path;      // the file to replace (the target of a link)
    QString m_shownName; // the file as messages name it
    QByteArray m_temporary;
    int m_fd = -1;
    WholeFileError::Step m_step = WholeFileError::Step::Create;
    std::unique_ptr<Device> m_device;
};
