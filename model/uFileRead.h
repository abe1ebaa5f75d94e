#pragma once
// Reading the files a user or a disk hands us. Only regular files are read (links are followed): a device
// such as /dev/zero never ends and a FIFO blocks until someone writes to it, so both are refused before
// anything is read, and the open itself never blocks.

#include <QByteArray>
#include <QString>

#include <cstdint>

// True when Path names a regular file, or a link to one.
bool IsRegularFile(const QString& Path);

// Opens Path read-only without blocking and checks, on the open descriptor, that it is a regular file.
// Returns the descriptor (the caller closes it), or -1 with the reason in Error (Russian, for a message).
int OpenRegularFile(const QString& Path, QString& Error);

// Reads all of the regular file Path when it holds at most MaxBytes; at most MaxBytes + 1 bytes are read
// whatever the file claims. False with the reason in Error otherwise.
bool ReadRegularFile(const QString& Path, std::int64_t MaxBytes, QByteArray& Bytes, QString& Error);
