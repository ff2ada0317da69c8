#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// The live reading of the "View Display" tab, without widgets: the state the
// live loop and the zero button share, and the reading of an "!L" reply.

// The two flags that keep "!Z" off the wire while an "!L" exchange is on it.
struct LiveLoopState
{
    // Set from just before the "!L" exchange until its reply has been shown.
    bool ReadingExchangeActive = false;
    // A zero was asked for while ReadingExchangeActive was set; the live loop
    // sends it once its own exchange is complete.
    bool LiveZeroRequested = false;
};

// The reply line as the live loop keeps it: one blank in front unless it
// starts with a minus sign (an empty line stays empty). The CR stays.
QString withReadingBlank(const QString &buffer);

// The text lblDisplay shows for a kept reply: without its terminating CR.
QString displayTextOf(const QString &reading);

// The value of a reading for the trend plot: a plain decimal number
// (blanks around it, an optional sign, digits with at most one "."), or
// nothing for any other text ("Error", a part line, an overrange mark).
std::optional<double> readingValue(QStringView reading);

// The decimals a reading shows: the digits after its "." when readingValue()
// takes it as a number, else 0.
int readingDecimals(QStringView reading);
