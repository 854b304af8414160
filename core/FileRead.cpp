/*
 * Reads a whole regular file into memory up to a byte limit, and turns each refusal into a status
 * with a short reason. Type and size are checked before any data is read, and the limit is
 * enforced again on the bytes that arrive. Every failure builds a fresh result through Refused, so
 * partly read data is dropped and a caller gets bytes only with Ok.
 */
#include "core/FileRead.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// A size as the learner reads it: "512 байт", "3 КБ", "256 МБ".
QString ShownSize(qint64 bytes)
{
    // A larger unit is used only when it divides the size exactly: 3072 gives "3 КБ", but 1536
    // stays "1536 байт".
    constexpr qint64 KiB = 1024;
    constexpr qint64 MiB = 1024 * KiB;
    if (bytes >= MiB && bytes % MiB == 0)
        return QStringLiteral("%1 МБ").arg(bytes / MiB);
    if (bytes >= KiB && bytes % KiB == 0)
        return QStringLiteral("%1 КБ").arg(bytes / KiB);
    return QStringLiteral("%1 байт").arg(bytes);
}

TFileRead Refused(TReadStatus status, QString reason)
{
    TFileRead result;
    result.Status = status;
    result.Reason = std::move(reason);
    // Strips any trailing mix of full stops and spaces; a reason made only of these ends up empty.
    while (!result.Reason.isEmpty() && (result.Reason.back() == u'.' || result.Reason.back().isSpace()))
        result.Reason.chop(1);
    return result;
}

TFileRead TooLarge(qint64 maxBytes)
{
    return Refused(TReadStatus::TooLarge, QStringLiteral("файл больше %1").arg(ShownSize(maxBytes)));
}

TFileRead NotRegular() { return Refused(TReadStatus::NotRegular, QStringLiteral("это не обычный файл")); }

#ifdef Q_OS_UNIX
TFileRead SystemError(int error)
{
    return Refused(error == ENOENT ? TReadStatus::Missing : TReadStatus::Failed, qt_error_string(error));
}

// Owns the descriptor, so every return after the open closes it; copying is disabled because two
// owners would close it twice.
class TDescriptor {
public:
    explicit TDescriptor(int fd) : m_fd(fd) {}
    ~TDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TDescriptor(const TDescriptor &) = delete;
    TDescriptor &operator=(const TDescriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};
#endif

} // namespace

TFileRead ReadRegularFile(const QString &path, qint64 maxBytes)
{
#ifdef Q_OS_UNIX
    // O_NONBLOCK: opening a FIFO that no one writes returns at once instead of waiting.
    const QByteArray native = QFile::encodeName(path);
    int fd;
    do
        fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return SystemError(errno);
    const TDescriptor file(fd);
    struct stat info {};
    // Asks the open descriptor, not the path, so the file checked is the one read even if the path
    // is replaced meanwhile.
    if (::fstat(fd, &info) != 0)
        return SystemError(errno);
    if (!S_ISREG(info.st_mode))
        return NotRegular();
    if (info.st_size > maxBytes)
        return TooLarge(maxBytes);
    // The stated size is a hint only (files under /proc say 0, a file may grow meanwhile):
    // reading stops one byte past the limit.
    TFileRead result;
    result.Bytes.reserve(qsizetype(info.st_size));
    char chunk[65536];
    for (;;) {
        // Never below 1, so a read of 0 can only mean the end: with a limit of 10 and 8 bytes
        // held, room is 3.
        const qint64 room = maxBytes + 1 - result.Bytes.size();
        const ssize_t got = ::read(fd, chunk, size_t(qMin<qint64>(room, qint64(sizeof chunk))));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return SystemError(errno);
        }
        if (got == 0)
            break;
        result.Bytes.append(chunk, qsizetype(got));
        if (result.Bytes.size() > maxBytes)
            return TooLarge(maxBytes);
    }
    result.Status = TReadStatus::Ok;
    return result;
#else
    // The reason of a failed open in the system's own words, as on Unix.
    const QFileInfo info(path);
    // A missing path passes both checks and is reported by the failed open below.
    if (info.exists() && !info.isFile())
        return NotRegular();
    if (info.exists() && info.size() > maxBytes)
        return TooLarge(maxBytes);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Refused(QFileInfo::exists(path) ? TReadStatus::Failed : TReadStatus::Missing, file.errorString());
    TFileRead result;
    // The extra byte tells a file of exactly maxBytes from a larger one.
    result.Bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return Refused(TReadStatus::Failed, file.errorString());
    if (result.Bytes.size() > maxBytes)
        return TooLarge(maxBytes);
    result.Status = TReadStatus::Ok;
    return result;
#endif
}
