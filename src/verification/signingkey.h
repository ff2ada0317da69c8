#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

struct evp_pkey_st;

// The laboratory's Ed25519 private key, from a PEM file (as written by
// "openssl genpkey -algorithm ed25519"), with which the certificates and
// their JSON records are signed. The signature is detached: 64 bytes over
// the whole file, in the form "openssl pkeyutl -sign -rawin" writes and
// Signature::verify (the relauncher's check) reads.
class SigningKey
{
public:
    // The key in the file; empty with the reason in error when the file
    // cannot be read or holds no unencrypted Ed25519 private key.
    static std::optional<SigningKey> load(const QString &pemPath, QString *error);
    static std::optional<SigningKey> fromPem(const QByteArray &pem, QString *error);

    // The 64-byte signature of data; empty only when OpenSSL fails.
    QByteArray sign(const QByteArray &data) const;
    // The 32 raw bytes of the public half.
    QByteArray publicKey() const;
    // The first 16 bytes of the SHA-256 of the public key, in hexadecimal
    // groups of four ("1a2b 3c4d ..."), for the certificate.
    QString fingerprint() const;

private:
    explicit SigningKey(std::shared_ptr<evp_pkey_st> key) : m_key(std::move(key)) {}
    std::shared_ptr<evp_pkey_st> m_key;
};
