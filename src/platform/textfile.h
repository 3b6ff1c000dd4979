#pragma once
// A text file written line by line through a buffer: each line in Windows-1252 followed by CR LF.
// The file is replaced whole (see WholeFile): the lines go to a temporary beside it, which takes the
// file's name only when it is closed whole; a file of that name is replaced at that moment and not
// before, and one that its user may not write is not replaced (the creation fails). A failure to
// create, write or close raises FileError in the channel's own words, «Erro de entrada/saída ao
// criar|gravar|fechar o arquivo "<path>": <reason>.»; the temporary is then removed and a previous file
// of that name stays as it was.
//
// FolderLock holds a folder for one writer at a time, with a lock that the operating system releases
// when the process ends, however it ends; it leaves nothing in the folder.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class WholeFile;
class WholeFileError;

class TextFileChannel {
  public:
    // A file still open here was never finished: its temporary is removed, nothing takes its name.
    TextFileChannel();
    ~TextFileChannel();
    void rewrite(const QString& nativePath); // starts the file (its temporary)
    void writeLine(const QString& line);
    // Writes out the buffer and gives the file its name. Does nothing when no file is open (also
    // after a failure, which has already dropped the file).
    void close();
    // Drops the open file unfinished: its temporary is removed and a file of its name stays as it
    // was. Never fails; does nothing when no file is open.
    void discard();
    bool isOpen() const { return m_file != nullptr; }
    QString fileName() const { return m_path; }

    // Removes the temporaries that killed writers left of the files of these names in a folder (a path
    // of this machine), as each file's own save does (see WholeFile): only the temporaries of those
    // names, and only the ones no process holds; nothing else in the folder.
    static void removeLeftovers(const QString& nativeFolder, const QStringList& fileNames);
    // Makes writes fail as on a full disk once this many more bytes are written, over all files;
    // a negative value switches it off (the default). For tests of write failures.
    static void simulateFullDisk(qint64 freeBytes);

  private:
    void flush();
    [[noreturn]] void fail(const WholeFileError& error);
    std::unique_ptr<WholeFile> m_file; // the file being written, while it is open
    QString m_path;                    // the file's own name
    QByteArray m_buffer;
};

class FolderLock {
  public:
    // Locked; Busy while another process (or another lock of this process) holds it; NoLocks when the
    // folder's file system keeps no locks (nothing is held); Failed when the folder cannot be opened.
    enum class Result { Locked, Busy, NoLocks, Failed };
    FolderLock() = default;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock() { unlock(); }
    // Takes the lock of a folder (a path of this machine).
    Result lock(const QString& nativeFolder);
    void unlock();
    bool isLocked() const { return m_fd >= 0; }
    // Why the last lock() failed, in Portuguese.
    const QString& failure() const { return m_failure; }
    // Makes a folder (one level) where there is none: empty when the folder is there or made, else the
    // reason in Portuguese (a file of that name: «o arquivo já existe»), with the folder that could not
    // be made in failedFolder. A name that is a symbolic link is followed link after link (a relative
    // one from the folder of the link that holds it; more than 40 fail with «vínculos simbólicos demais
    // no caminho», failedFolder naming the folder asked for): the folder is made where the last link
    // leads, and the links stay; failedFolder then names the end of the chain.
    static QString make(const QString& nativeFolder, QString* failedFolder = nullptr);

  private:
    int m_fd = -1; // the folder itself, open for the lock
    QString m_failure;
};
