// "Load from file" on a real file of any bytes, against the simulated
// instrument on the virtual clock (the calibration block granted, the
// other-instrument question answered OK).
//
// Reading the file from disk gives what reading its bytes gives. Every
// command the load sends is "!U", "!VE 42", "!SU", "!SC" or "!SE n v" for
// a parameter n of the user block (0 to 16) or the calibration block (26 to
// 62, only from a long-form file), in order, with v exactly the file's line
// n without the blanks around it, one plain number; nothing is written from
// a file that does not read as a data file.
#include "files/datafile.h"
#include "files/datafileexchange.h"
#include "link/instrument.h"
#include "link/transport.h"
#include "link/utils.h"
#include "platform/scriptedprompts.h"
#include "platform/virtualclock.h"
#include "sim/siminstrument.h"
#include "sim/simserialline.h"

#include "fuzzsupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// The file's lines as the layout defines them (CR LF, CR or LF end one),
// each without the blanks and tabs around it.
QList<QByteArray> fieldsOf(const QByteArray &bytes)
{
    QByteArray text = bytes;
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    QList<QByteArray> lines = text.split('\n');
    if (text.endsWith('\n'))
        lines.removeLast();
    for (QByteArray &l : lines) {
        while (!l.isEmpty() && (l.front() == ' ' || l.front() == '\t'))
            l.remove(0, 1);
        while (!l.isEmpty() && (l.back() == ' ' || l.back() == '\t'))
            l.chop(1);
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzzApplication();
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("unit.txt"));
    const QByteArray bytes = inputBytes(data, size);
    {
        QFile file(path);
        check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        check(file.write(bytes) == bytes.size());
    }
    ParamTextTable fromDisk;
    ParamTextTable fromBytes;
    const DataFileRead read = readDataFileAt(path, fromDisk);
    const DataFileRead again = readDataFile(bytes, fromBytes);
    check(read.F == again.F && read.FileFieldCorrupt == again.FileFieldCorrupt);
    check(fromDisk == fromBytes);
    if (read.FileFieldCorrupt)
        return 0; // nothing is written from it (the load's own tests show the message)

    VirtualClock clock;
    ScriptedPrompts prompts;
    Utils utils;
    SimSerialLine port(clock);
    SimInstrument instrument(clock);
    port.setDevice(&instrument);
    port.setLineSettings(QStringLiteral("2400,N,8,1"));
    port.open();
    Transport transport(clock, port, prompts, utils);
    Instrument ops(transport);
    DataFileState state;
    DataFileExchange exchange(transport, ops, prompts, utils, state,
                              DataFileControls{{}, {}, {}, {}, {}, {}, [] { return true; }, {}});
    prompts.answerFiles({path});
    prompts.answerMessages({Prompts::Answer::Ok});
    exchange.LoadFromFile();
    port.setDevice(nullptr);

    const QList<QByteArray> fields = fieldsOf(bytes);
    static const QRegularExpression set(QStringLiteral("^!SE (\\d+) (-?\\d+)$"));
    int next = 0; // the parameters go out in order
    for (const QString &line : instrument.receivedLines()) {
        if (line == QLatin1String("!U") || line == QLatin1String("!VE 42") ||
            line == QLatin1String("!SU") || line == QLatin1String("!SC"))
            continue;
        const QRegularExpressionMatch m = set.match(line);
        check(m.hasMatch());
        const int n = m.captured(1).toInt();
        check(n >= next && (n <= 16 || (n >= 26 && n <= 62 && read.F == DataFile::LongFormFields)));
        next = n + 1;
        check(n < fields.size() && m.captured(2).toLatin1() == fields.at(n));
    }
    return 0;
}
