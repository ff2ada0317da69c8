/*
 * Hashes an entry's fields together with the hash before it, and walks entries to confirm that
 * each bench's hashes link up. The checker keeps the last good hash of each bench and stays at the
 * first break it meets.
 */
#include "historychain.h"

#include <QCryptographicHash>

QString entryHash(const ChangeEntry &e, const QString &prevHash)
{
    // Each field with its length, so that no two contents read the same.
    QCryptographicHash h(QCryptographicHash::Sha256);
    const auto field = [&h](const QString &text) {
        const QByteArray bytes = text.toUtf8();
        // The size counts UTF-8 bytes, so "ab" goes in as "2:ab" and a line end. Changing this
        // form or the order of the fields would make stored hashes mismatch.
        h.addData(QByteArray::number(bytes.size()) + ':' + bytes + '\n');
    };
    for (const QString &text :
         {prevHash, e.uuid, QString::number(e.utcMs), e.site, e.bench, e.user, e.port, e.unitId,
          e.firmware, e.command, e.reply, outcomeName(e.outcome), e.before})
        field(text);
    return QString::fromLatin1(h.result().toHex());
}

bool ChainChecker::broken(const ChangeEntry &e, const QString &reason)
{
    m_break = ChainBreak{e.id, e.bench, reason};
    return false;
}

bool ChainChecker::add(const ChangeEntry &e)
{
    if (m_break)
        return false;
    ++m_checked;
    if (e.hash.isEmpty()) {
        if (m_chained)
            return broken(e,
                          QStringLiteral("it has no hash, though chained entries came before it"));
        ++m_unchained;
        return true;
    }
    m_chained = true;
    if (entryHash(e, e.prevHash) != e.hash)
        return broken(e, QStringLiteral("its content does not match its hash"));
    // For a bench not seen yet value() gives an empty string, so its first chained entry must have
    // an empty prevHash.
    if (e.prevHash != m_last.value(e.bench))
        return broken(e, QStringLiteral("it does not follow the bench's entry before it"));
    m_last.insert(e.bench, e.hash);
    return true;
}
