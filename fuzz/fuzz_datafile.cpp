// The data file reader on any bytes: never a crash; the same result however
// the bytes are split into reads; an accepted file has 26 or 65 fields,
// each a plain number that makes exactly one value in its "!SE" command;
// and writing the accepted fields back gives a file that reads the same.
#include "files/datafile.h"
#include "link/commands.h"

#include "fuzzsupport.h"

#include <QByteArrayView>
#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes = inputView(data, size);
    ParamTextTable whole;
    const DataFileRead read = readDataFile(bytes, whole);
    check(read.F >= 0 && read.F <= DataFile::LongFormFields);
    check(whole[65].isEmpty());

    // The same bytes in pieces of a size taken from the input.
    const qsizetype piece = size > 0 ? 1 + data[0] % 13 : 1;
    ParamTextTable pieces;
    DataFileReader reader(pieces);
    for (qsizetype i = 0; i < bytes.size(); i += piece)
        reader.feed(bytes.sliced(i, std::min(piece, bytes.size() - i)));
    reader.finish();
    check(reader.result().F == read.F);
    check(reader.result().FileFieldCorrupt == read.FileFieldCorrupt);
    check(pieces == whole);

    if (read.FileFieldCorrupt)
        return 0;
    check(read.F == DataFile::ShortFormFields || read.F == DataFile::LongFormFields);
    for (int n = 0; n < read.F; ++n) {
        const QString &field = whole.at(static_cast<size_t>(n));
        check(isPlainNumberField(field) && field == field.trimmed());
        const QString command = Commands::setCommandText(n, Commands::NumberForm::Plain, field);
        check(command.split(QLatin1Char(' ')).size() == 3);
    }

    // Written back (the serial number from its field's value), the file
    // reads the same again.
    const int highest =
        read.F == DataFile::LongFormFields ? DataFile::LastParameter : DataFile::LastUserParameter;
    const double serial = read.F == DataFile::LongFormFields
                              ? static_cast<double>(*plainNumberValue(whole[64]))
                              : 0.0;
    const QByteArray written = dataFileText(whole, highest, serial);
    ParamTextTable again;
    const DataFileRead reread = readDataFile(written, again);
    check(reread.F == read.F);
    // Only a serial number of one digit writes a line too short to load.
    check(!reread.FileFieldCorrupt || (read.F == DataFile::LongFormFields &&
                                       QString::number(static_cast<long long>(serial)).size() < 2));
    for (int n = 0; n < highest + 1; ++n)
        check(again.at(static_cast<size_t>(n)) == whole.at(static_cast<size_t>(n)));
    return 0;
}
