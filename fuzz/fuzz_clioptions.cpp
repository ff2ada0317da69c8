// txsetup-cli's command line on any words (the input split at NUL bytes):
// never a crash; a parse either fails with a message or gives a command whose
// FILE is there exactly when the command takes one, a port number within 1 to
// 8 or none, never both a port and the simulation, and --calibration only
// with load.
#include "cli/clioptions.h"

#include "fuzzsupport.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QStringList words = inputWords(data, size);
    if (size == 0)
        words.clear();
    const Cli::Parsed p = Cli::parse(words);
    if (!p.options) {
        check(!p.error.isEmpty());
        return 0;
    }
    const Cli::Options &o = *p.options;
    if (o.help || o.version)
        return 0;
    check(p.error.isEmpty());
    check(Cli::takesFile(o.command) == !o.file.isEmpty());
    check(o.portNumber >= 0 && o.portNumber <= 8);
    check(o.portNumber == 0 || o.portDevice.isEmpty());
    check(!o.simulate || (o.portNumber == 0 && o.portDevice.isEmpty()));
    check(!o.calibration || o.command == Cli::Command::Load);
    check(!Cli::commandName(o.command).isEmpty());
    return 0;
}
