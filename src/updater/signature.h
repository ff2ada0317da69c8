#pragma once

#include <QByteArray>
#include <QString>

// The check that an installer in the update folder is the one the makers
// signed: a detached Ed25519 signature (64 bytes, as written by
// "openssl pkeyutl -sign -rawin") over the whole file, verified with OpenSSL
// against the public key built into relauncher.
namespace Signature {

// The outcome of a check; Valid is the only one that lets an installer run.
enum class Result { Valid, NoKey, BadKey, Missing, Invalid };

// publicKey: the 32 raw bytes of the Ed25519 public key (empty: no key
// configured). signature: the contents of the ".sig" file (empty: missing).
Result verify(const QByteArray &data, const QByteArray &signature, const QByteArray &publicKey);

// The public key from its build-time text: 64 hexadecimal digits (blanks and
// colons ignored). Anything else gives an empty key, so nothing verifies.
QByteArray publicKeyFromHex(const QString &text);

// Why an installer is not offered, for standard error.
QString describe(Result result);

} // namespace Signature
