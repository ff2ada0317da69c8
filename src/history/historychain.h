#pragma once

#include "historystore.h"

#include <QHash>

#include <optional>

// Checks the benches' hash chains over the entries in the order they were
// written (oldest first), one entry at a time, so that any number of them
// can be checked without holding them all. An entry breaks its chain when
// its hash is not that of its content (edited), when it does not name the
// hash of its bench's entry before it (one removed or inserted), or when it
// has no hash although chained entries came before it (one inserted).
// Entries without a hash before the first chained one were written before
// the chains and are no break.
class ChainChecker
{
public:
    // False from the first break on (see firstBreak()).
    bool add(const ChangeEntry &entry);
    std::optional<ChainBreak> firstBreak() const { return m_break; }
    qint64 checked() const { return m_checked; }
    qint64 unchained() const { return m_unchained; }

private:
    bool broken(const ChangeEntry &entry, const QString &reason);

    QHash<QString, QString> m_last; // bench -> hash of its last entry
    bool m_chained = false;
    qint64 m_checked = 0;
    qint64 m_unchained = 0;
    std::optional<ChainBreak> m_break;
};
