/*
 * Stands in for what the updater touches outside itself, so a test fills in files beforehand and
 * afterwards reads back what was read, staged, started or reported. Two flags make starting or
 * staging fail, and failed attempts are recorded as well. The separate key pair signs test bytes
 * and gives out the raw public key that matches.
 */
#pragma once

// A file table, a record of every start and of standard error, and an
// Ed25519 key pair made for the test, for relauncher's update check.

#include "updater/updatersystem.h"

#include <QHash>
#include <QStringList>

#include <openssl/evp.h>

class FakeUpdaterSystem final : public UpdaterSystem
{
public:
    std::optional<QByteArray> readFile(const QString &path) override
    {
        // Logged before the lookup, so a try at an absent file counts as a read too.
        reads << path;
        // Tells an absent file from an empty one; value() alone gives an empty array for both.
        if (!files.contains(path))
            return std::nullopt;
        return files.value(path);
    }
    bool start(const Relaunch::Launch &launch) override
    {
        starts << launch;
        return startSucceeds;
    }
    std::optional<QString> stageInstaller(const QString &fileName, const QByteArray &bytes) override
    {
        staged.insert(fileName, bytes);
        if (!stageSucceeds)
            return std::nullopt;
        // A made-up path: the bytes are kept only in staged and never enter files.
        return QStringLiteral("/staged/") + fileName;
    }
    void reportToStandardError(const QString &line) override { errors << line; }

    QHash<QString, QByteArray> files;
    QStringList reads;
    QList<Relaunch::Launch> starts;
    QHash<QString, QByteArray> staged;
    QStringList errors;
    bool startSucceeds = true;
    bool stageSucceeds = true;
};

// An Ed25519 key pair for signing test installers.
class TestSigningKey
{
public:
    TestSigningKey()
    {
        EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(ctx);
        EVP_PKEY_keygen(ctx, &m_key);
        EVP_PKEY_CTX_free(ctx);
    }
    ~TestSigningKey() { EVP_PKEY_free(m_key); }
    // A copy would free the same key twice.
    TestSigningKey(const TestSigningKey &) = delete;
    TestSigningKey &operator=(const TestSigningKey &) = delete;

    QByteArray publicKey() const
    {
        QByteArray raw(32, '\0');
        size_t size = 32;
        EVP_PKEY_get_raw_public_key(m_key, reinterpret_cast<unsigned char *>(raw.data()), &size);
        return raw;
    }
    QByteArray sign(const QByteArray &data) const
    {
        QByteArray sig(64, '\0');
        size_t size = 64;
        EVP_MD_CTX *ctx = EVP_MD_CTX_new();
        // No digest is named because Ed25519 does its own hashing; the data must then go in with
        // one EVP_DigestSign call.
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, m_key);
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char *>(sig.data()), &size,
                       reinterpret_cast<const unsigned char *>(data.constData()),
                       static_cast<size_t>(data.size()));
        EVP_MD_CTX_free(ctx);
        return sig;
    }

private:
    EVP_PKEY *m_key = nullptr;
};
