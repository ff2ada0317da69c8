/*
 * Loads an Ed25519 private key from a PEM file and signs data with it through OpenSSL. load()
 * reads the file within a size limit and hands the bytes to fromPem(), which turns away other key
 * types. sign() and publicKey() work on the key held by the object, and fingerprint() is derived
 * from publicKey(). Failures come back as empty results, not as exceptions.
 */
#include "signingkey.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStringList>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {

constexpr size_t SignatureSize = 64;
constexpr size_t KeySize = 32;
// Far more than any key file; a larger file is not read.
constexpr qint64 MaxPemSize = 64 * 1024;

struct BioFree
{
    void operator()(BIO *b) const { BIO_free(b); }
};
struct MdCtxFree
{
    void operator()(EVP_MD_CTX *c) const { EVP_MD_CTX_free(c); }
};

// A key with a pass phrase is refused rather than asked for on a terminal.
int noPassphrase(char *, int, int, void *)
{
    return -1;
}

} // namespace

std::optional<SigningKey> SigningKey::load(const QString &pemPath, QString *error)
{
    QFile file(pemPath);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("The signing key %1 cannot be read: %2")
                         .arg(pemPath, file.errorString());
        return std::nullopt;
    }
    // One byte more than the limit is asked for, so a file of exactly 65536 bytes passes and a
    // longer one shows itself by the extra byte.
    const QByteArray pem = file.read(MaxPemSize + 1);
    if (pem.size() > MaxPemSize) {
        if (error)
            *error = QStringLiteral("The signing key %1 is no key file.").arg(pemPath);
        return std::nullopt;
    }
    std::optional<SigningKey> key = fromPem(pem, error);
    if (!key && error)
        *error = QStringLiteral("The signing key %1: %2").arg(pemPath, *error);
    return key;
}

std::optional<SigningKey> SigningKey::fromPem(const QByteArray &pem, QString *error)
{
    // The BIO reads straight from pem's memory without copying it, so pem must stay unchanged
    // while the BIO lives.
    const std::unique_ptr<BIO, BioFree> bio(
        BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())));
    EVP_PKEY *raw =
        bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, noPassphrase, nullptr) : nullptr;
    // Copies of a SigningKey share this one OpenSSL key, which is freed with the last of them. A
    // failed read leaves a null pointer here, which EVP_PKEY_free accepts.
    std::shared_ptr<evp_pkey_st> key(raw, [](EVP_PKEY *k) { EVP_PKEY_free(k); });
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) {
        if (error)
            *error = QStringLiteral("it holds no unencrypted Ed25519 private key (PEM).");
        return std::nullopt;
    }
    return SigningKey(std::move(key));
}

QByteArray SigningKey::sign(const QByteArray &data) const
{
    const std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    // The digest argument stays null because Ed25519 does its own hashing; OpenSSL refuses a
    // digest named here.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, m_key.get()) != 1)
        return {};
    QByteArray signature(static_cast<qsizetype>(SignatureSize), '\0');
    size_t length = SignatureSize;
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(signature.data()), &length,
                       reinterpret_cast<const unsigned char *>(data.constData()),
                       static_cast<size_t>(data.size())) != 1 ||
        length != SignatureSize)
        return {};
    return signature;
}

QByteArray SigningKey::publicKey() const
{
    QByteArray out(static_cast<qsizetype>(KeySize), '\0');
    size_t length = KeySize;
    if (EVP_PKEY_get_raw_public_key(m_key.get(), reinterpret_cast<unsigned char *>(out.data()),
                                    &length) != 1 ||
        length != KeySize)
        return {};
    return out;
}

QString SigningKey::fingerprint() const
{
    // The cut to 16 bytes comes before toHex(), so the text has 32 digits, shown as 8 groups of
    // four.
    const QByteArray hex =
        QCryptographicHash::hash(publicKey(), QCryptographicHash::Sha256).left(16).toHex();
    QStringList groups;
    for (qsizetype i = 0; i < hex.size(); i += 4)
        groups << QString::fromLatin1(hex.mid(i, 4));
    return groups.join(QLatin1Char(' '));
}
