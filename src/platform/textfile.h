#pragma once
// A text file written line by line through a buffer: each line in Windows-1252 followed by CR LF.
// A failure to create, write or close raises FileError naming the file.
#include <QByteArray>
#include <QFile>
#include <QString>

class TextFileChannel {
public:
    ~TextFileChannel();
    void rewrite(const QString& nativePath); // creates or empties the file
    void writeLine(const QString& line);
    void close();
    bool isOpen() const { return m_file.isOpen(); }
    QString fileName() const { return m_file.fileName(); }

private:
    void flush();
    QFile m_file;
    QByteArray m_buffer;
};
