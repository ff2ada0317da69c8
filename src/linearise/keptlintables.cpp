/*
 * Stores linearisation tables as small text files and finds the newest readable one of a unit.
 * keep() turns a table into text with format() and saves it under a name made from unit and time;
 * newest() lists the names that begin with the same unit, sorts them and returns the first, from
 * the newest back, that parse() accepts. The file name decides the order, not the time line
 * inside. keep() and newest() clear the shared error text first, so error() tells of the latest of
 * these calls.
 */
#include "keptlintables.h"

#include "platform/datafolders.h"
#include "platform/savefile.h"
#include "platform/settingsstore.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <bitset>

namespace {

constexpr qint64 kMaxFile = 4096; // a kept table is a few hundred bytes
// Fixed-width fields from year to millisecond make the text order of the names their time order.
// newest() relies on exactly two dashes in here to recognise a suffix such as "-2".
const QString kTimeFormat = QStringLiteral("yyyyMMdd-HHmmss-zzz");

} // namespace

KeptLinTables::KeptLinTables(QString folder, std::function<QDateTime()> now)
    : m_folder(std::move(folder)), m_now(std::move(now))
{
}

QString KeptLinTables::folderFrom(const SettingsStore &settings)
{
    const QString fallback = programDataFolder() + QStringLiteral("/linearisation");
    const QString stored = settings.get(SettingsStore::ProgramApplication,
                                        SettingsStore::ConfigSection, FolderKey, QString());
    // A setting of blanks only counts as not set.
    return stored.trimmed().isEmpty() ? fallback : stored;
}

QString KeptLinTables::fileUnit(const QString &unitId)
{
    QString out;
    // The ASCII limit is needed because isLetterOrNumber also accepts letters of other scripts.
    // "00-01 ab" becomes "0001ab". As no underscore survives, the pattern for unit "12" in
    // newest() cannot match files of unit "123".
    for (QChar ch : unitId)
        if (ch.isLetterOrNumber() && ch.unicode() < 128)
            out += ch;
    return out.isEmpty() ? QStringLiteral("unknown") : out.left(32);
}

// The unit is written in its reduced form and the time in whole seconds, so parse() gives back
// neither the original identity nor the milliseconds; those are only in the file name.
QByteArray KeptLinTables::format(const Kept &kept)
{
    QByteArray out;
    out += "unit=" + fileUnit(kept.unitId).toLatin1() + '\n';
    out += "time=" + kept.time.toString(Qt::ISODate).toLatin1() + '\n';
    for (int k = 0; k < Lin::EntryCount; ++k)
        out += QByteArray::number(Lin::FirstParameter + k) + '=' +
               QByteArray::number(kept.table[static_cast<size_t>(k)]) + '\n';
    return out;
}

// Lines may come in any order, blank ones are skipped, and a repeated entry takes its last value.
// The unit and time lines are not required, but one unknown key refuses the whole text.
std::optional<KeptLinTables::Kept> KeptLinTables::parse(const QByteArray &text)
{
    if (text.size() > kMaxFile)
        return std::nullopt;
    Kept kept;
    std::bitset<Lin::EntryCount> seen;
    for (const QByteArray &raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty())
            continue;
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0)
            return std::nullopt;
        const QByteArray key = line.left(eq);
        const QByteArray value = line.mid(eq + 1);
        if (key == "unit") {
            kept.unitId = QString::fromLatin1(value);
        } else if (key == "time") {
            kept.time = QDateTime::fromString(QString::fromLatin1(value), Qt::ISODate);
        } else {
            bool okKey = false, okValue = false;
            const int p = key.toInt(&okKey);
            const int v = value.toInt(&okValue);
            const int k = p - Lin::FirstParameter;
            // Key 43 gives index 0 and 62 gives 19; 42 or 63 is refused before it can index the
            // table. The value range admits both signed and unsigned 16-bit numbers.
            if (!okKey || !okValue || k < 0 || k >= Lin::EntryCount || v < -32768 || v > 65535)
                return std::nullopt;
            kept.table[static_cast<size_t>(k)] = v;
            seen.set(static_cast<size_t>(k));
        }
    }
    // Without this check a file cut short would put zeros into the entries it lacks.
    if (!seen.all())
        return std::nullopt;
    return kept;
}

QString KeptLinTables::keep(const QString &unitId, const Lin::Table &table)
{
    m_error.clear();
    if (!QDir().mkpath(m_folder)) {
        m_error =
            QStringLiteral("cannot make the folder %1").arg(QDir::toNativeSeparators(m_folder));
        return {};
    }
    const QDateTime time = m_now();
    const QString base =
        QDir(m_folder).filePath(fileUnit(unitId) + QLatin1Char('_') + time.toString(kTimeFormat));
    QString path = base + QStringLiteral(".lin");
    // A second table of the same millisecond gets "-2", the next "-3", instead of replacing the
    // first.
    for (int n = 2; QFile::exists(path) && n < 100; ++n)
        path = base + QStringLiteral("-%1.lin").arg(n);
    if (const std::optional<QString> reason = saveFileAt(path, format(Kept{unitId, time, table}))) {
        m_error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), *reason);
        return {};
    }
    return path;
}

std::optional<KeptLinTables::Kept> KeptLinTables::newest(const QString &unitId)
{
    m_error.clear();
    m_passedOver.clear();
    const QDir dir(m_folder);
    QStringList names =
        dir.entryList({fileUnit(unitId) + QStringLiteral("_*.lin")}, QDir::Files, QDir::Name);
    // The names sort by time within one unit; a second table kept in the same
    // millisecond ("...-000-2.lin") comes after the first ("...-000.lin"),
    // although '-' sorts before '.'.
    const auto order = [](const QString &name) {
        QString stem = name.chopped(4); // ".lin"
        int n = 1;
        const qsizetype unitEnd = stem.lastIndexOf(QLatin1Char('_'));
        // The time holds two dashes, so a third one after the underscore marks a suffix:
        // "0001ABCD_20261231-101500-000-2" gives the stem up to "-000" and n = 2. Comparing n as a
        // number puts "-10" after "-9".
        if (stem.count(QLatin1Char('-')) - stem.left(unitEnd).count(QLatin1Char('-')) > 2) {
            const qsizetype dash = stem.lastIndexOf(QLatin1Char('-'));
            n = stem.mid(dash + 1).toInt();
            stem.truncate(dash);
        }
        return std::make_pair(stem, n);
    };
    std::stable_sort(names.begin(), names.end(),
                     [&](const QString &a, const QString &b) { return order(a) < order(b); });
    if (names.isEmpty()) {
        m_error = QStringLiteral("no table of this unit is kept in %1")
                      .arg(QDir::toNativeSeparators(m_folder));
        return std::nullopt;
    }
    for (auto name = names.crbegin(); name != names.crend(); ++name) {
        QFile file(dir.filePath(*name));
        if (!file.open(QIODevice::ReadOnly)) {
            m_passedOver << QStringLiteral("%1 (%2)").arg(*name, file.errorString());
            continue;
        }
        // Reading one byte beyond the limit lets parse() see that a file is too long, rather than
        // accept its first part.
        if (std::optional<Kept> kept = parse(file.read(kMaxFile + 1)))
            return kept;
        m_passedOver << QStringLiteral("%1 (not a kept table)").arg(*name);
    }
    m_error = QStringLiteral("no kept table of this unit in %1 can be read: %2")
                  .arg(QDir::toNativeSeparators(m_folder), m_passedOver.join(QStringLiteral(", ")));
    return std::nullopt;
}
