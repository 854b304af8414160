#pragma once
// Reading a whole file that comes from outside the program: only a regular file is opened, and
// never more than a limit decided before reading. A FIFO, a device or a link to one can neither
// block the program nor feed it without end.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

enum class TReadStatus {
    Ok,
    Missing,    // nothing at that path
    NotRegular, // a directory, a FIFO, a device, a socket
    TooLarge,   // more bytes than the limit
    Failed,     // the system refused to open or read it
};

struct TFileRead {
    TReadStatus Status = TReadStatus::Failed;
    QByteArray Bytes;  // the whole file when Status is Ok
    QString Reason;    // why it could not be read, without a final full stop; empty when Ok
};

// Reads the regular file at path, at most maxBytes bytes of it.
TFileRead ReadRegularFile(const QString &path, qint64 maxBytes);
