#pragma once

// What the certificate tests share: the fixture keys and a PDF read back
// as text.

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QTest>

inline QString fixturePath(const char *name)
{
    return QStringLiteral(TX_VERIFICATION_FIXTURES "/") + QLatin1String(name);
}

// The text of a PDF as pdftotext gives it, pages ended by a form feed;
// empty (after a failure of the calling test) when it cannot be had.
inline QString pdfText(const QString &pdf)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty()) {
        QTest::qFail("pdftotext (poppler-utils) is needed by this test; tools/deps.sh installs it",
                     __FILE__, __LINE__);
        return QString();
    }
    QProcess p;
    p.start(pdftotext, {pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        QTest::qFail("pdftotext failed", __FILE__, __LINE__);
        return QString();
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Runs of blanks and line ends as one blank, so a sentence that wraps
// still reads as one.
inline QString oneLine(const QString &text)
{
    // NFKC also takes the ligatures ("ﬁ") of the PDF text apart.
    return text.normalized(QString::NormalizationForm_KC)
        .replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
}
