/*
 * Reads files named by a user only when they are regular files, so a device or FIFO is never read.
 * OpenRegularFile is the shared gate: it checks the name with stat, opens without blocking, then
 * checks the descriptor with fstat so a name swapped in between is still caught. ReadRegularFile
 * opens through it and reads up to a byte cap. Errors come back as strerror text or one fixed
 * Russian phrase.
 */
#include "uFileRead.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString SystemError(int Code) {
    return QString::fromLocal8Bit(std::strerror(Code));
}

const QString NotRegular = QStringLiteral("это не обычный файл");

} // namespace

bool IsRegularFile(const QString& Path) {
    struct stat st {};
    return !Path.isEmpty() && ::stat(QFile::encodeName(Path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

int OpenRegularFile(const QString& Path, QString& Error) {
    const QByteArray name = QFile::encodeName(Path);
    struct stat st {};
    // Checked before the open too: opening some devices has effects of its own.
    if (::stat(name.constData(), &st) != 0) {
        Error = SystemError(errno);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        Error = NotRegular;
        return -1;
    }
    int fd;
    do {
        // O_NONBLOCK keeps the open from waiting on a FIFO that slipped past the stat; an open
        // interrupted by a signal is retried.
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        Error = SystemError(errno);
        return -1;
    }
    // The name may have been pointed elsewhere between the two looks: the descriptor decides.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        Error = NotRegular;
        ::close(fd);
        return -1;
    }
    return fd;
}

bool ReadRegularFile(const QString& Path, std::int64_t MaxBytes, QByteArray& Bytes, QString& Error) {
    Bytes.clear();
    const int fd = OpenRegularFile(Path, Error);
    if (fd < 0) return false;
    struct stat st {};
    const std::int64_t claimed = ::fstat(fd, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : 0;
    const std::int64_t limit = MaxBytes + 1;
    // One byte past the claimed size lets a file of exactly that size end with a zero-byte read
    // and no regrowth; the clamp stops a false size from allocating more than MaxBytes + 1. With a
    // claimed size of 100 and MaxBytes 1000, this gives 101.
    Bytes.resize(static_cast<qsizetype>(std::clamp<std::int64_t>(claimed + 1, 1, limit)));
    std::int64_t done = 0;
    bool ok = true;
    while (done < limit) {
        if (done == Bytes.size())
            Bytes.resize(static_cast<qsizetype>(std::min<std::int64_t>(limit, 2 * done + 4096)));
        const ssize_t r = ::read(fd, Bytes.data() + done, static_cast<std::size_t>(Bytes.size() - done));
        if (r < 0) {
            if (errno == EINTR) continue;
            Error = SystemError(errno);
            ok = false;
            break;
        }
        if (r == 0) break;
        done += r;
    }
    ::close(fd);
    // Having read one byte past MaxBytes is what proves the file too big. With MaxBytes = 8 << 20
    // the message is "файл больше 8 МБ".
    if (ok && done > MaxBytes) {
        Error = MaxBytes % (1 << 20) == 0 ? QStringLiteral("файл больше %1 МБ").arg(MaxBytes >> 20)
                                          : QStringLiteral("файл больше %1 байт").arg(MaxBytes);
        ok = false;
    }
    // Bytes comes back empty on any failure.
    Bytes.resize(ok ? static_cast<qsizetype>(done) : 0);
    return ok;
}
