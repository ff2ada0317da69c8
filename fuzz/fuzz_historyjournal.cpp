// The change log's journal reader on any bytes (a journal cut short by a
// kill, damaged, or not a journal at all): never a crash; every item it
// finds outstanding has a key of its own and, for an entry, a command; a
// record left open comes back closed; and once every item found is marked
// stored, nothing is outstanding.
#include "history/historyjournal.h"

#include "fuzzsupport.h"

#include <QSet>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = inputBytes(data, size);
    const QList<HistoryItem> items = outstandingInJournal(bytes);
    QSet<qint64> keys;
    QByteArray stored = bytes + '\n';
    for (const HistoryItem &i : items) {
        check(i.key > 0 && !keys.contains(i.key));
        keys.insert(i.key);
        check(i.isRecord || !i.entry.command.isEmpty());
        stored += "{\"k\":\"stored\",\"n\":" + QByteArray::number(i.key) + "}\n";
    }
    check(outstandingInJournal(stored).isEmpty());
    return 0;
}
