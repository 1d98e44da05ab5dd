/*
 * Seals small secrets with libsodium secretbox under a key derived on each call. loadKey reads a
 * fixed-size key file from the user's config folder, creating it only when Protect asks.
 * sealingKey hashes the caller's entropy keyed with that file key. Protect puts a fresh random
 * nonce before the authenticated cipher text, and Unprotect splits it off again and never creates
 * the file. Raw POSIX calls open the key file without following links and create it so that a key
 * written meanwhile by another process is not overwritten.
 */
#include "platform/KeyProtection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <array>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KeyProtection {

namespace {
using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

bool sodiumReady() {
    // The static local runs sodium_init once and caches the outcome. A failure makes every later
    // Protect and Unprotect fail with the same message.
    static const bool ok = sodium_init() >= 0;
    return ok;
}

// read may return fewer bytes than asked, so it loops; EINTR retries. A return of 0 before size
// bytes means the file ended early and counts as failure.
bool readAll(int fd, unsigned char* buf, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, buf + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Same loop for writing. A write returning 0 is treated as failure rather than retried forever.
bool writeAll(int fd, const unsigned char* buf, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, buf + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Missing is kept apart from Damaged so that only a truly absent file leads to creation. Any other
// open error, a link, the wrong size or a short read is Damaged.
enum class ReadResult { Ok, Missing, Damaged };

// The key file must be a regular file of exactly the key's size.
ReadResult readKey(const QByteArray& path, Key& key) {
    // O_NOFOLLOW makes the open fail when the key path is a symbolic link, which then reads as
    // Damaged.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return errno == ENOENT ? ReadResult::Missing : ReadResult::Damaged;
    struct stat st {};
    // The type and size are checked on the open descriptor, so the file checked is the file read.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == static_cast<off_t>(key.size()) &&
              readAll(fd, key.data(), key.size());
    ::close(fd);
    return ok ? ReadResult::Ok : ReadResult::Damaged;
}

// Only the user may list or enter the folder of the key.
bool makePrivate(const QString& dir) {
    const QByteArray native = QFile::encodeName(dir);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0) return false;
    // The mask includes the setuid, setgid and sticky bits, so only exactly 0700 skips the chmod.
    if ((st.st_mode & 07777) == S_IRWXU) return true;
    return ::chmod(native.constData(), S_IRWXU) == 0;
}

// Writes a new random key to a private temporary file and moves it into place
// without replacing a key that another process created meanwhile.
bool createKey(const QString& filePath) {
    const QString dir = QFileInfo(filePath).absolutePath();
    if (!QDir().mkpath(dir) || !makePrivate(dir)) return false;
    // The temporary file sits in the key's own folder, so the rename that follows stays within one
    // file system.
    QByteArray tmpl = QFile::encodeName(dir + QStringLiteral("/.secret.key.XXXXXX"));
    const int fd = ::mkstemp(tmpl.data()); // mode 0600
    if (fd < 0) return false;
    Key key;
    randombytes_buf(key.data(), key.size());
    bool ok =
        ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && writeAll(fd, key.data(), key.size()) && ::fsync(fd) == 0;
    sodium_memzero(key.data(), key.size());
    // close runs even when ok is already false, so the descriptor is released; a write error
    // reported only at close also fails the creation.
    ok = ::close(fd) == 0 && ok;
    if (ok) {
        const QByteArray target = QFile::encodeName(filePath);
        // RENAME_NOREPLACE fails with EEXIST instead of replacing a key file that already exists.
        if (::renameat2(AT_FDCWD, tmpl.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno == EINVAL || errno == ENOSYS) {
            // file systems without the no-replace rename: a hard link never replaces either
            if (::link(tmpl.constData(), target.constData()) != 0 && errno != EEXIST) ok = false;
        } else if (errno != EEXIST) {
            ok = false;
        }
    }
    ::unlink(tmpl.constData());
    return ok; // EEXIST: another process created the key first; it is read next
}

void setError(QString* error, const QString& text) {
    if (error) *error = text;
}

// create is true only for Protect, which may make the file; Unprotect only reads.
bool loadKey(bool create, Key& key, QString* error) {
    const QString path = KeyFilePath();
    if (!sodiumReady()) {
        setError(error, QStringLiteral("No se ha podido preparar el cifrado de las claves."));
        return false;
    }
    const QByteArray native = QFile::encodeName(path);
    ReadResult r = readKey(native, key);
    // After creating, the file is read back, so when another process's key won the race, that key
    // is the one used.
    if (r == ReadResult::Missing && create) {
        if (!createKey(path)) {
            setError(error, QStringLiteral("No se ha podido crear el archivo de claves %1").arg(path));
            return false;
        }
        r = readKey(native, key);
    } else if (r == ReadResult::Ok && create) {
        makePrivate(QFileInfo(path).absolutePath()); // a folder made open by hand is closed again
    }
    if (r == ReadResult::Missing)
        setError(error, QStringLiteral("No existe el archivo de claves %1: vuelve a escribir las claves de los "
                                       "servicios de IA en los ajustes.")
                            .arg(path));
    else if (r == ReadResult::Damaged)
        setError(error, QStringLiteral("El archivo de claves %1 está dañado o no se puede leer. Bórralo y "
                                       "vuelve a escribir las claves de los servicios de IA en los ajustes.")
                            .arg(path));
    // The message is set for Missing and Damaged only; a successful read leaves error untouched.
    return r == ReadResult::Ok;
}

// The sealing key: the user's key hashed with the entropy.
bool sealingKey(bool create, const QByteArray& entropy, Key& out, QString* error) {
    Key fileKey;
    if (!loadKey(create, fileKey, error)) return false;
    // crypto_generichash uses the file key as hashing key and the entropy as message, giving a key
    // of secretbox size. Different entropy yields an unrelated key, so opening with another
    // entropy fails authentication.
    crypto_generichash(out.data(), out.size(), reinterpret_cast<const unsigned char*>(entropy.constData()),
                       static_cast<unsigned long long>(entropy.size()), fileKey.data(), fileKey.size());
    sodium_memzero(fileKey.data(), fileKey.size());
    return true;
}
} // namespace

// Resolved on every call, so a changed config location takes effect at once.
QString KeyFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Murelo/secret.key");
}

std::optional<QByteArray> Protect(const QByteArray& aData, const QByteArray& aEntropy, QString* error) {
    Key key;
    if (!sealingKey(true, aEntropy, key, error)) return std::nullopt;
    // Layout: nonce, then the MAC, then the cipher text, which is as long as aData. Empty data
    // still seals to nonce plus MAC bytes.
    QByteArray out(static_cast<qsizetype>(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) +
                       aData.size(),
                   Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    // A fresh random nonce per call, so sealing the same data twice gives different bytes.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    const int rc = crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                                         reinterpret_cast<const unsigned char*>(aData.constData()),
                                         static_cast<unsigned long long>(aData.size()), nonce, key.data());
    sodium_memzero(key.data(), key.size());
    if (rc != 0) {
        setError(error, QStringLiteral("No se ha podido cifrar la clave con el archivo de claves %1").arg(KeyFilePath()));
        return std::nullopt;
    }
    return out;
}

std::optional<QByteArray> Unprotect(const QByteArray& aSealed, const QByteArray& aEntropy, QString* error) {
    constexpr qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    const QString notOpened =
        QStringLiteral("La clave guardada no se puede descifrar con el archivo de claves %1: el archivo se ha "
                       "cambiado o la clave guardada está dañada. Vuelve a escribir la clave en los ajustes.")
            .arg(KeyFilePath());
    // Anything shorter than nonce plus MAC cannot be a sealed value and is refused before the key
    // file is read.
    if (aSealed.size() < overhead) {
        setError(error, notOpened);
        return std::nullopt;
    }
    Key key;
    // Passing false means a missing key file yields an error instead of a new key that could open
    // nothing.
    if (!sealingKey(false, aEntropy, key, error)) return std::nullopt;
    const auto* nonce = reinterpret_cast<const unsigned char*>(aSealed.constData());
    // The plain text is the sealed size less nonce and MAC; a sealed value of exactly that
    // overhead opens to empty data.
    QByteArray out(aSealed.size() - overhead, Qt::Uninitialized);
    // The MAC is verified before any plain text is produced. A wrong key, wrong entropy or any
    // altered byte returns non-zero.
    const int rc = crypto_secretbox_open_easy(
        reinterpret_cast<unsigned char*>(out.data()), nonce + crypto_secretbox_NONCEBYTES,
        static_cast<unsigned long long>(aSealed.size() - crypto_secretbox_NONCEBYTES), nonce, key.data());
    sodium_memzero(key.data(), key.size());
    if (rc != 0) {
        setError(error, notOpened);
        return std::nullopt;
    }
    return out;
}

} // namespace KeyProtection
