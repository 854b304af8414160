#pragma once
// Writing a file that the program makes for the user (a report, a PDF, a bank's files), and
// putting one folder in the place of another. A file is written into a temporary file in the
// same folder and renamed over the name only when it is whole, so that the name holds the old
// file or the whole new one, never a part. The name itself is never followed: a symbolic link
// there is refused (its target is never written), and so is a device, a FIFO, a socket or a
// folder: only a regular file is replaced.

#include <QByteArray>
#include <QString>

enum class TWriteStatus {
    Ok,
    Link,       // the name is a symbolic link
    NotRegular, // the name is a device, a FIFO, a socket or a folder
    Failed,     // the system refused (no right, a full disk, no such folder)
};

struct TFileWrite {
    TWriteStatus Status = TWriteStatus::Failed;
    QString System; // the system's words for a Failed write; empty otherwise
    explicit operator bool() const { return Status == TWriteStatus::Ok; }
    // Why the file was not written, in Russian, without a final full stop; empty when Ok.
    QString Reason() const;
};

// Writes bytes as the file at path, whole or not at all. An existing regular file keeps its
// permissions; a new one takes the usual ones (0666 less the umask).
TFileWrite WriteWholeFile(const QString &path, const QByteArray &bytes);

// Swaps two folders (or files) on one file system in a single step, so that each name holds
// one of them at every instant: renameat2 with RENAME_EXCHANGE. Unsupported (an older kernel,
// a file system without it, another system): false with supported cleared, and nothing done.
// Refused otherwise: false with supported set and the system's words in error.
bool ExchangePaths(const QString &first, const QString &second, bool &supported, QString &error);
