#pragma once
// A text file written line by line through a buffer: each line in Windows-1252 followed by CR LF.
// The file is replaced whole (see WholeFile): the lines go to a temporary beside it, which takes the
// file's name only when it is closed whole; a file of that name is replaced at that moment and not
// before. A failure to create, write or close raises FileError naming the file, in the channel's own
// words; the temporary is then removed and a previous file of that name stays as it was.
//
// FolderLock holds a folder for one writer at a time, with a lock that the operating system releases
// when the process ends, however it ends; it leaves nothing in the folder.
#include <QByteArray>
#include <QString>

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

    // Removes the temporaries of export files that an interrupted process left in a folder (a path of
    // this machine), and what earlier versions left there (their lock file and temporaries).
    // Only safe while no other writer uses the folder (see FolderLock).
    static void removeLeftovers(const QString& nativeFolder);
    // Makes writes fail as on a full disk once this many more bytes are written, over all files;
    // a negative value switches it off (the default). For tests of write failures.
    static void simulateFullDisk(qint64 freeBytes);

  private:
    void flush();
    [[noreturn]] void fail(const WholeFileError& error);
    std::unique_ptr<WholeFile> m_file; // the file being written, while it is open
    QString m_path; // the file's own name
    QByteArray m_buffer;
};

class FolderLock {
  public:
    enum class Result { Locked, Busy, Failed };
    FolderLock() = default;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock() { unlock(); }
    // Takes the lock of a folder (a path of this machine): Busy while another process (or another
    // lock of this process) holds it, Failed when the folder cannot be opened or locked.
    Result lock(const QString& nativeFolder);
    void unlock();
    bool isLocked() const { return m_fd >= 0; }

  private:
    int m_fd = -1; // the folder itself, open for the lock
};
