/*
 * Checks an Ed25519 signature over a block of bytes with OpenSSL and words the outcome for
 * messages. It also turns the key's hex text into the raw bytes that the check needs. Key text
 * that cannot be used becomes an empty key, which verify reports as NoKey.
 */
#include "signature.h"

#include <openssl/evp.h>

#include <memory>

namespace Signature {

namespace {

constexpr qsizetype KeySize = 32;
constexpr qsizetype SignatureSize = 64;

// Lets unique_ptr free the OpenSSL object on each return path.
struct PkeyFree
{
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree
{
    void operator()(EVP_MD_CTX *c) const { EVP_MD_CTX_free(c); }
};

} // namespace

Result verify(const QByteArray &data, const QByteArray &signature, const QByteArray &publicKey)
{
    // The key is judged before the signature, so a missing key is reported even when the signature
    // is absent too.
    if (publicKey.isEmpty())
        return Result::NoKey;
    if (publicKey.size() != KeySize)
        return Result::BadKey;
    if (signature.isEmpty())
        return Result::Missing;
    if (signature.size() != SignatureSize)
        return Result::Invalid;

    const std::unique_ptr<EVP_PKEY, PkeyFree> key(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char *>(publicKey.constData()),
        static_cast<size_t>(publicKey.size())));
    if (!key)
        return Result::BadKey;
    const std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    // No digest is named because Ed25519 does its own hashing; the data goes in with one call.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return Result::Invalid;
    const int ok =
        EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                         static_cast<size_t>(signature.size()),
                         reinterpret_cast<const unsigned char *>(data.constData()),
                         static_cast<size_t>(data.size()));
    // OpenSSL can also return a negative value on error; just 1 counts as valid.
    return ok == 1 ? Result::Valid : Result::Invalid;
}

QByteArray publicKeyFromHex(const QString &text)
{
    QString digits = text;
    digits.remove(QLatin1Char(' ')).remove(QLatin1Char(':'));
    if (digits.size() != 2 * KeySize)
        return {};
    // fromHex skips characters that are not hex digits, which would shorten the key, so they are
    // refused first.
    for (QChar c : digits) {
        const char16_t u = c.toLower().unicode();
        if (!(u >= u'0' && u <= u'9') && !(u >= u'a' && u <= u'f'))
            return {};
    }
    return QByteArray::fromHex(digits.toLatin1());
}

QString describe(Result result)
{
    switch (result) {
    case Result::Valid:
        return QStringLiteral("the signature is valid");
    case Result::NoKey:
        return QStringLiteral("no update signing key is built in");
    case Result::BadKey:
        return QStringLiteral("the built-in update signing key is not an Ed25519 public key");
    case Result::Missing:
        return QStringLiteral("its signature file is missing");
    case Result::Invalid:
        return QStringLiteral("its signature does not verify");
    }
    return {};
}

} // namespace Signature
