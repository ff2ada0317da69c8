// A bench taking certificate numbers, for the race of the numbers test:
//   numberhelper DATABASE SITE COUNT
// opens the history, prints "ready", waits for a line on standard input,
// then takes COUNT numbers of SITE as fast as it can and prints each.
#include "history/verificationdatabase.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4)
        return 2;
    VerificationDatabase database(args.at(1));
    if (!database.open()) {
        std::fprintf(stderr, "%s\n", qPrintable(database.lastError()));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    std::string go;
    std::getline(std::cin, go);
    const int count = args.at(3).toInt();
    for (int i = 0; i < count; ++i) {
        QString error;
        const std::optional<QString> number = database.takeNumber(args.at(2), &error);
        if (!number) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        std::printf("%s\n", qPrintable(*number));
    }
    std::fflush(stdout);
    return 0;
}
