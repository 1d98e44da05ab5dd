#pragma once
// Per-user protection of small secrets (the model-service keys).
//
// A random 32-byte key kept in the user's config folder ("Murelo/secret.key",
// following XDG_CONFIG_HOME at every call; mode 0600, created once, atomically)
// seals the data with libsodium's secretbox. The entropy is mixed into the
// sealing key, so data protected with one entropy opens only with the same one.
// Another user (another config folder) cannot open the data.
#include <QByteArray>
#include <QString>
#include <optional>

namespace KeyProtection {

// The file holding the user's key.
QString KeyFilePath();

// Sealed form of aData: nonce followed by the authenticated cipher text.
// Creates the key file (and makes its folder private, 0700) when it does not
// exist. nullopt when the key cannot be read or created, with a message naming
// the key file in error.
std::optional<QByteArray> Protect(const QByteArray& aData, const QByteArray& aEntropy, QString* error = nullptr);

// The data sealed by Protect with the same entropy; nullopt when the key file is
// missing or damaged, or the sealed bytes are damaged or were sealed with another
// key (a replaced key file) or entropy, with a message naming the key file in
// error. Never creates the key file.
std::optional<QByteArray> Unprotect(const QByteArray& aSealed, const QByteArray& aEntropy,
                                    QString* error = nullptr);

} // namespace KeyProtection
