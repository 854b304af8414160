#pragma once
// What a test plants at a file's name (a link, a device, a FIFO, a socket, a folder) and what
// it finds there afterwards, the last name never followed; and a process's file-size limit.
// Each system's own calls (PlantingPosix.cpp, PlantingWindows.cpp): Windows has no links that
// its file calls follow through QFile::link (a shortcut, .lnk), no devices, FIFOs or sockets at
// a name, and no file-size limit.

#include <QString>

#include <functional>

namespace Planting {

// What lies at path: "none", "link", "device", "fifo", "socket", "folder" or "file".
QString Kind(const QString &path);

// Plants what ("link" to victim, "dangling link", "device": the null device's numbers, "fifo",
// "socket", "folder") at path; false when this system does not let the test make it.
bool Make(const QString &what, const QString &path, const QString &victim);

// The file's permission bits as the system keeps them (07777), or -1 where it keeps none.
int Mode(const QString &path);

// Runs work with the file size of this process limited to bytes (a write past it fails, as on
// a full disk); false, work not run, where the system has no such limit.
bool WithFileSizeLimit(qint64 bytes, const std::function<void()> &work);

} // namespace Planting
