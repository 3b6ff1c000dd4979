#pragma once
// What the two halves of the whole-file helper share (wholefile.cpp: one file; wholefileset.cpp:
// sets). Not for other code: see wholefile.h.
#include "wholefile.h"

#include <QByteArray>
#include <QString>

namespace wholefile {

// The start of a temporary's name for the file named fileName (see the header): the name, shortened
// where a temporary's name would otherwise be too long for the folder.
QString temporaryStem(const QString& fileName);
// A new temporary's path (or a set's private folder's) for a file of the folder.
QByteArray randomTemporary(const QString& folder, const QString& stem);
// Holds a file with both locks; false only when another holds it.
bool hold(int fd, bool writable);
// Whether no other process holds the file open at fd (its only opening here); see the header.
bool heldByNobody(int fd, bool writable);
// Opens a file to hold it or to see who holds it (read-write where this process may, else read-only).
int openToHold(const QByteArray& path, bool& writable);
// Why the file at path may not be replaced or removed (see the header), or 0.
int refusal(const QByteArray& path);
// Whether the name still is the file open at fd.
bool sameFile(int fd, const QByteArray& path);
// Puts the folder's entries on the disk.
void syncFolder(const QString& folder);
// Writes all the bytes to fd: 0, or the system's reason (ENOSPC for a write that takes nothing).
int writeAll(int fd, const char* data, qsizetype size);
[[noreturn]] void raise(const QString& shownName, WholeFileError::Step step, const QString& reason);

// A set's private folder that its process left (killed while it saved): completes or undoes the set's
// renames as its journal says, then removes the folder. One that a living process holds stays.
void settleLeftSet(const QByteArray& privateFolder);

} // namespace wholefile
