#pragma once
// The one error type of the program: an action that cannot go on carries a message for the user.
#include <QString>

#include <stdexcept>

class AppError : public std::runtime_error {
public:
    explicit AppError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// A database failure, with the database's own message text.
class DatabaseError : public AppError {
public:
    using AppError::AppError;
};

// A file that cannot be created, written, read or closed.
class FileError : public AppError {
public:
    using AppError::AppError;
};
