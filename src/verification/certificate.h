#pragma once

#include "verificationrecord.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class SigningKey;

// The certificate of a verification run: a PDF with the items of ISO/IEC
// 17025 clause 7.8 (made with Qt Gui, no widget), a JSON record of the same
// content for machines, a detached Ed25519 signature beside each, and a
// one-page calibration label with a QR code of the certificate number.
namespace Certificate {

// Where certificate numbers come from. The history database gives them in
// the program; a number once given is never given again.
class NumberSequence
{
public:
    virtual ~NumberSequence() = default;
    // The next number; empty with the reason in error when none can be
    // given.
    virtual std::optional<QString> next(QString *error) = 0;
};

// prefix followed by a counter of at least width digits: "VC-0001", ...
class CountingSequence final : public NumberSequence
{
public:
    CountingSequence(QString prefix, int first = 1, int width = 4)
        : m_prefix(std::move(prefix)), m_next(first), m_width(width)
    {
    }
    std::optional<QString> next(QString *error) override;

private:
    QString m_prefix;
    int m_next;
    int m_width;
};

// How the documents are signed: unsigned, or with the public key's
// fingerprint the certificate names.
struct Signing
{
    bool isSigned = false;
    QString fingerprint;
};

// The documents, in memory. issued: the date of issue.
QString certificateHtml(const Verification::Record &record, const QDate &issued,
                        const Signing &signing);
QByteArray certificatePdf(const Verification::Record &record, const QDate &issued,
                          const Signing &signing);
QByteArray certificateJson(const Verification::Record &record, const QDate &issued,
                           const Signing &signing);
QByteArray labelPdf(const Verification::Record &record, const QDate &issued);

// The modules of the QR code of text (true: dark), row by row, without
// the quiet zone; empty when it cannot be encoded.
QList<QList<bool>> qrModules(const QString &text);

// The file name of a certificate number: letters, digits, "-" and "_" kept,
// any other character "_".
QString fileBaseName(const QString &certificateNumber);

struct IssueRequest
{
    QString folder;
    // The laboratory's private key (PEM); empty: the documents are not
    // signed and the certificate says so.
    QString keyPath;
    bool withLabel = true;
    QDate issued; // empty: today
    // The documents' path without ".pdf" ("/out/unit42" writes
    // /out/unit42.pdf, .pdf.sig, .json, .json.sig and -label.pdf); empty:
    // the certificate number's file name in folder.
    QString basePath;
};

struct Issued
{
    QString error; // empty: every file was written
    QString certificateNumber;
    QStringList files; // the files written, in the order written
};

// Takes a certificate number (keeping one the record already has, so a
// retry after a failed write issues the same certificate), makes the
// documents and writes <number>.pdf, .pdf.sig, .json, .json.sig and
// <number>-label.pdf into the folder through the save-file helper. Nothing
// is written when the run was aborted, the key cannot be used, no number
// can be had, or a file of that name exists already; when one file cannot
// be written, the ones written before it are removed again and the error
// names the path and the reason.
Issued issue(Verification::Record &record, const IssueRequest &request, NumberSequence &numbers);

// The texts the certificate must carry, word for word.
inline const QString OnlyTheItem = QStringLiteral("The results relate only to the item calibrated");
inline const QString InFullOnly =
    QStringLiteral("This certificate shall not be reproduced except in full");
inline const QString Unsigned = QStringLiteral("This certificate is not signed electronically.");
inline const QString NotRecorded = QStringLiteral("not recorded");

} // namespace Certificate
