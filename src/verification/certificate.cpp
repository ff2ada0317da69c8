/*
 * Turns a finished verification run into its documents: a certificate as PDF and as JSON, a
 * signature file beside each when a key is given, and a small label with a QR code if asked for.
 * issue() drives the work: it refuses aborted runs, loads the key, settles the certificate number,
 * renders the files in memory, checks their paths and only then writes. The PDF is the HTML text
 * laid out page by page, while the JSON is built from the same Record directly, so a field meant
 * for both has to be added twice. The number stored in the Record ties the documents together.
 */
#include "certificate.h"

#include "platform/savefile.h"
#include "signingkey.h"
#include "verificationrun.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

#include <qrencode.h>

#include <cmath>
#include <memory>

namespace Certificate {

using Verification::PhaseResult;
using Verification::PointResult;
using Verification::Record;

namespace {

// Characters such as the less-than sign or the ampersand would be read as markup in HTML. Text is
// escaped once, where it is inserted; escaping it twice would print the entities themselves.
QString esc(const QString &text)
{
    return text.toHtmlEscaped();
}

// Text made of blanks alone counts as missing. Other text comes back untrimmed, so a caller that
// wants it trimmed, as for the firmware, does that first.
QString orNotRecorded(const QString &text)
{
    return text.trimmed().isEmpty() ? NotRecorded : text;
}

// Drops the minus sign from a value that rounds to zero. With three decimals -0.0004 becomes
// "-0.000", which parses as 0, so the result is "0.000"; -0.0006 becomes "-0.001" and keeps its
// sign.
QString fixed(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    if (text.startsWith(QLatin1Char('-')) && text.toDouble() == 0)
        text.remove(0, 1);
    return text;
}

// Errors and uncertainties in % of span: three decimals.
QString pct(double value)
{
    return fixed(value, 3);
}

// An invalid time gives an empty string, so the field it goes into stays blank.
QString dateText(const QDateTime &at)
{
    return at.isValid() ? at.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

// The one wording of a point's outcome, used by both the PDF table and the JSON. The status is
// looked at first, so the verdict of a point that was not measured is not shown; a measured point
// whose verdict has no text reads "not graded".
QString pointVerdict(const PointResult &p)
{
    if (p.status != PointResult::Status::Measured)
        return Verification::pointStatusKey(p.status);
    const QString v = Grading::verdictText(p.verdict);
    return v.isEmpty() ? QStringLiteral("not graded") : v;
}

// Without an adjustment one set of results stands for both states of the instrument. The phase's
// own kind matters only for an adjusted run, whose two tables have to be told apart.
QString phaseTitle(const Record &record, const PhaseResult &phase)
{
    if (!record.adjusted())
        return QStringLiteral("Results as found and as left (no adjustment)");
    return phase.phase == PhaseResult::Phase::AsFound ? QStringLiteral("Results as found")
                                                      : QStringLiteral("Results as left");
}

// Only an absent value counts as not recorded; a temperature of 0 is a real value and is printed
// with its unit.
QString conditionText(const std::optional<double> &value, const QString &unit)
{
    if (!value)
        return NotRecorded;
    return Tolerances::decimalText(*value) + QLatin1Char(' ') + unit;
}

// When symmetric() holds, the limit above is written once after a plus-minus sign. Otherwise both
// limits are written out, each with its own kind, so one may be in % of span and the other in a
// unit.
QString toleranceWords(const Tolerances::Tolerance &t)
{
    const auto one = [](const Tolerances::Limit &l) {
        switch (l.kind) {
        case Tolerances::Kind::PercentSpan:
            return Tolerances::decimalText(l.value) + QStringLiteral(" % of span");
        case Tolerances::Kind::PercentReading:
            return Tolerances::decimalText(l.value) + QStringLiteral(" % of reading");
        // Absolute leaves the switch for the return after it, which also gives the lambda a result
        // on every path.
        case Tolerances::Kind::Absolute:
            break;
        }
        return Tolerances::decimalText(l.value) + QLatin1Char(' ') + l.unit;
    };
    if (t.symmetric())
        return QStringLiteral("\u00b1 ") + one(t.above);
    return QStringLiteral("+ %1 / \u2212 %2").arg(one(t.above), one(t.below));
}

// Builds one row per point, in the order stored. The four output columns depend on the same
// condition in the heading and in the rows, so a column added in one place needs its counterpart
// in the other.
QString pointsTableHtml(const Record &record, const PhaseResult &phase)
{
    const Verification::RunSetup &s = record.setup;
    const QString unit = esc(s.span.unit);
    const QString shown = esc(s.display.unit);
    const bool output = s.output.has_value();
    const QString outUnit = output ? esc(s.output->unit) : QString();
    QString html =
        QStringLiteral("<table border='1' cellspacing='0' cellpadding='2' width='100%'><tr>"
                       "<th>Point</th><th>Direction</th><th>Target (%1)</th><th>Applied (%1)</th>"
                       "<th>Reading (%2)</th><th>Error (% of span)</th><th>U, k&nbsp;=&nbsp;2 (% "
                       "of span)</th>")
            .arg(unit, shown);
    if (output)
        html += QStringLiteral("<th>Output (%1)</th><th>Expected output (%1)</th>"
                               "<th>Output error (% of span)</th>"
                               "<th>Output U, k&nbsp;=&nbsp;2 (% of span)</th>")
                    .arg(outUnit);
    html += QStringLiteral("<th>Verdict</th></tr>");
    const double width = s.span.width();
    for (const PointResult &p : phase.points) {
        const bool measured = p.status == PointResult::Status::Measured;
        // A point that was not measured keeps its cells but leaves them blank, so the columns
        // after them stay under their headings.
        const auto cell = [&](const QString &text) {
            return QStringLiteral("<td align='right'>%1</td>")
                .arg(measured ? esc(text) : QString());
        };
        // The first arg() fills %1 with the index; the call with two strings then fills %2 and %3
        // in one pass. The target is known beforehand, so it is shown for points that were not
        // measured too.
        html += QStringLiteral("<tr><td align='right'>%1</td><td>%2</td><td align='right'>%3</td>")
                    .arg(p.point.index)
                    .arg(Verification::directionKey(p.point.direction),
                         Verification::Texts::valueText(p.target, width));
        // The applied value goes with the width of the calibrated span and the reading with that
        // of the display's scale, because the display may have another unit and range.
        html += cell(Verification::Texts::valueText(p.applied, width));
        html += cell(Verification::Texts::valueText(p.reading, s.display.scale.width()));
        html += cell(pct(p.errorPctSpan));
        html += cell(pct(p.uPctSpan));
        if (output) {
            // A measured point can still lack an output value, so both are tested. The conditional
            // operator evaluates only the side it chooses, which keeps an empty p.output from
            // being dereferenced.
            const bool has = measured && p.output;
            const double ow = s.output->scale.width();
            html += QStringLiteral("<td align='right'>%1</td><td align='right'>%2</td>"
                                   "<td align='right'>%3</td><td align='right'>%4</td>")
                        .arg(has ? Verification::Texts::valueText(*p.output, ow) : QString(),
                             has ? Verification::Texts::valueText(p.outputExpected, ow) : QString(),
                             has ? pct(p.outputErrorPctSpan) : QString(),
                             has ? pct(p.outputUPctSpan) : QString());
        }
        html += QStringLiteral("<td>%1</td></tr>").arg(esc(pointVerdict(p)));
    }
    html += QStringLiteral("</table>");
    return html;
}

QString phaseHtml(const Record &record, const PhaseResult &phase)
{
    QString html = QStringLiteral("<h3>%1</h3>").arg(esc(phaseTitle(record, phase)));
    html += QStringLiteral("<p>Measured on %1 to %2.</p>")
                .arg(esc(phase.started.toString(QStringLiteral("yyyy-MM-dd HH:mm"))),
                     esc(phase.ended.toString(QStringLiteral("yyyy-MM-dd HH:mm"))));
    html += pointsTableHtml(record, phase);
    // The value comes ready with the phase. By the definition printed here, errors of +0.030 going
    // up and -0.020 going down at one target count as 0.050 % of span. An empty value is put into
    // words, because a 0 would claim a measurement.
    html += QStringLiteral("<p>Hysteresis (largest |error going up \u2212 error going down|): "
                           "%1</p>")
                .arg(phase.hysteresisPctSpan
                         ? pct(*phase.hysteresisPctSpan) + QStringLiteral(" % of span")
                         : QStringLiteral("not measured (no target was "
                                          "measured both ways)"));
    if (phase.outputHysteresisPctSpan)
        html += QStringLiteral("<p>Hysteresis of the output: %1 % of span</p>")
                    .arg(pct(*phase.outputHysteresisPctSpan));
    html += QStringLiteral("<p><b>Verdict: %1</b></p>")
                .arg(esc(Verification::runVerdictText(phase.verdict)));
    return html;
}

// JSON has no NaN or infinity, so a value that is not finite becomes null.
QJsonValue number(double v)
{
    return std::isfinite(v) ? QJsonValue(v) : QJsonValue();
}

// The objects carry the same keys whatever a point's status, with null for what was not measured.
// A reader can thus tell a missing value from a measured 0.
QJsonArray pointsJson(const Record &record, const PhaseResult &phase)
{
    const Verification::RunSetup &s = record.setup;
    QJsonArray out;
    for (const PointResult &p : phase.points) {
        const bool measured = p.status == PointResult::Status::Measured;
        // Output values need a measured point and an output reading. The output's unit further
        // down depends on the setup alone, so it may be present where the value is null.
        const bool output = measured && p.output.has_value();
        QJsonObject o;
        o[QStringLiteral("index")] = p.point.index;
        o[QStringLiteral("direction")] = Verification::directionKey(p.point.direction);
        o[QStringLiteral("target")] = number(p.target);
        o[QStringLiteral("target_pct_span")] = number(p.point.targetPct);
        o[QStringLiteral("applied")] = measured ? number(p.applied) : QJsonValue();
        o[QStringLiteral("reading")] = measured ? number(p.reading) : QJsonValue();
        o[QStringLiteral("reading_unit")] = s.display.unit;
        o[QStringLiteral("error_pct_span")] = measured ? number(p.errorPctSpan) : QJsonValue();
        o[QStringLiteral("output")] = output ? number(*p.output) : QJsonValue();
        o[QStringLiteral("output_unit")] = s.output ? QJsonValue(s.output->unit) : QJsonValue();
        o[QStringLiteral("output_expected")] = output ? number(p.outputExpected) : QJsonValue();
        o[QStringLiteral("output_error_pct_span")] =
            output ? number(p.outputErrorPctSpan) : QJsonValue();
        o[QStringLiteral("u_k2_pct_span")] = measured ? number(p.uPctSpan) : QJsonValue();
        o[QStringLiteral("output_u_k2_pct_span")] =
            output ? number(p.outputUPctSpan) : QJsonValue();
        o[QStringLiteral("readings")] = p.readings;
        o[QStringLiteral("verdict")] = pointVerdict(p);
        out << o;
    }
    return out;
}

// Two kinds of missing value end as null: an empty optional here, and one that is not finite in
// number().
QJsonValue optionalNumber(const std::optional<double> &v)
{
    return v ? number(*v) : QJsonValue();
}

// The kind tells how the value is to be read. Only an absolute limit carries a unit, since a
// percentage refers to the span or the reading. The kind strings are part of the file format, so
// programs that read it depend on their spelling.
QJsonObject limitJson(const Tolerances::Limit &l)
{
    QJsonObject o;
    o[QStringLiteral("value")] = l.value;
    switch (l.kind) {
    case Tolerances::Kind::PercentSpan:
        o[QStringLiteral("kind")] = QStringLiteral("%span");
        break;
    case Tolerances::Kind::PercentReading:
        o[QStringLiteral("kind")] = QStringLiteral("%reading");
        break;
    case Tolerances::Kind::Absolute:
        o[QStringLiteral("kind")] = QStringLiteral("absolute");
        o[QStringLiteral("unit")] = l.unit;
        break;
    }
    return o;
}

// Paints a QR code of text into the square rect (quiet zone included).
void paintQr(QPainter &painter, const QRectF &rect, const QString &text)
{
    // An empty list means that no code could be made; the area then stays unpainted and the rest
    // of the page is still drawn.
    const QList<QList<bool>> modules = qrModules(text);
    if (modules.isEmpty())
        return;
    // Scanners need a light margin four modules wide around the code. For a code of 21 modules the
    // side is divided by 21 + 8 = 29: the first module starts 4 steps in, the last ends at step
    // 25, and 4 remain on the far side.
    constexpr int quiet = 4;
    const qsizetype n = modules.size() + 2 * quiet;
    const double step = std::min(rect.width(), rect.height()) / static_cast<double>(n);
    // White goes down first, because after this only the dark modules are painted.
    painter.fillRect(QRectF(rect.topLeft(), QSizeF(step * n, step * n)), Qt::white);
    for (qsizetype y = 0; y < modules.size(); ++y) {
        for (qsizetype x = 0; x < modules.at(y).size(); ++x) {
            if (modules.at(y).at(x))
                painter.fillRect(QRectF(rect.left() + (x + quiet) * step,
                                        rect.top() + (y + quiet) * step, step, step),
                                 Qt::black);
        }
    }
}

} // namespace

// Uses the counter and then raises it, so the next call gets the next number. With the prefix
// "C-", width 4 and counter 7 it returns "C-0007"; a counter of 12345 exceeds the width and is
// printed whole. This sequence has no failing path, so error is only cleared.
std::optional<QString> CountingSequence::next(QString *error)
{
    if (error)
        error->clear();
    return m_prefix + QStringLiteral("%1").arg(m_next++, m_width, 10, QLatin1Char('0'));
}

// Builds the whole certificate as one string, which certificatePdf() lays out. The signing state
// must be settled before the call, because the text itself says whether the files are signed and
// with which key.
QString certificateHtml(const Record &record, const QDate &issued, const Signing &signing)
{
    const Verification::RunSetup &s = record.setup;
    const PhaseResult *leaving = record.finalResult();
    // Both pointers may be null, found when the run has no as-found phase and leaving when there
    // is no final result, so each is tested before use.
    const PhaseResult *found = record.asFound ? &*record.asFound : nullptr;

    QString html = QStringLiteral("<html><body style='font-size:9pt'>");
    html += QStringLiteral("<h1>Calibration Certificate</h1>");
    html +=
        QStringLiteral("<p><b>Certificate number: %1</b></p>").arg(esc(record.certificateNumber));
    // Escapes both the name and the value, so callers hand over plain text and not HTML.
    const auto row = [](const QString &k, const QString &v) {
        return QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>").arg(esc(k), esc(v));
    };
    html += QStringLiteral("<table cellpadding='2'>");
    html += row(QStringLiteral("Laboratory"), orNotRecorded(s.laboratory));
    html += row(QStringLiteral("Customer"), orNotRecorded(s.customer));
    html += row(QStringLiteral("Item"), s.item.description);
    html += row(QStringLiteral("Unit ID"), orNotRecorded(s.item.unitId));
    html += row(QStringLiteral("Firmware"), orNotRecorded(s.item.firmware.trimmed()));
    html += row(QStringLiteral("Calibrated span"),
                QStringLiteral("%1 to %2 %3")
                    .arg(Tolerances::decimalText(s.span.low), Tolerances::decimalText(s.span.high),
                         s.span.unit));
    if (s.output)
        html +=
            row(QStringLiteral("Analogue output"),
                QStringLiteral("%1 (%2 to %3 %4%5)")
                    .arg(s.output->entry, Tolerances::decimalText(s.output->scale.low),
                         Tolerances::decimalText(s.output->scale.high), s.output->unit,
                         s.output->scale.squareRoot ? QStringLiteral(", square root") : QString()));
    // The calibration is dated by the start of the as-found phase, so a run that passes midnight
    // bears the earlier day. certificateJson() and labelPdf() use the same date.
    html +=
        row(QStringLiteral("Date of calibration"), found ? dateText(found->started) : QString());
    html += row(QStringLiteral("Date of issue"), issued.toString(QStringLiteral("yyyy-MM-dd")));
    html += row(QStringLiteral("Tolerance"), toleranceWords(s.tolerance));
    html += row(QStringLiteral("Ambient temperature"),
                conditionText(s.ambientTemperatureC, QStringLiteral("\u00b0C")));
    html += row(QStringLiteral("Relative humidity"),
                conditionText(s.ambientHumidityPct, QStringLiteral("%")));
    html += row(QStringLiteral("Technician (signatory)"), orNotRecorded(s.technician));
    html += QStringLiteral("</table>");

    html += QStringLiteral("<h3>Method</h3><p>%1</p>").arg(esc(Verification::methodWords(s)));
    html += QStringLiteral("<p>Errors are the reading (or the output) less the value it should "
                           "show for the applied pressure, in % of the span (the display's, the "
                           "output's). The applied pressure is the reference's mean reading "
                           "in %1.</p>")
                .arg(esc(s.span.unit));

    // An adjusted run shows the results before the adjustment first and the final ones after them.
    // Without an adjustment only the second block runs, which keeps the same table from appearing
    // twice.
    if (record.adjusted() && found)
        html += phaseHtml(record, *found);
    if (leaving)
        html += phaseHtml(record, *leaving);

    // This text is fixed and computes nothing; the tables print uncertainties that come ready with
    // the points, so the words must follow if that calculation changes. The factor 2 also stands
    // in the table headings, while the JSON takes Grading::CoverageFactor, and all of these have
    // to agree.
    html += QStringLiteral("<h3>Measurement uncertainty</h3><p>The expanded uncertainty U is "
                           "the standard uncertainty multiplied by the coverage factor k = 2, "
                           "which for a normal distribution gives a coverage probability of "
                           "about 95 %. It combines, as the root sum of squares in % of span, "
                           "the stated accuracy a of each reference as a rectangular "
                           "distribution (a/\u221a3), the instrument's resolution r "
                           "(r/\u221a12) and the standard deviation of the mean of the "
                           "readings' errors.</p>");
    html += QStringLiteral("<h3>Decision rule</h3><p>%1</p>")
                .arg(esc(Grading::decisionRuleWords(s.rule)));

    html += QStringLiteral("<h3>Traceability of the standards</h3>"
                           "<table border='1' cellspacing='0' cellpadding='2'><tr><th>Kind</th>"
                           "<th>Make and model</th><th>Serial number</th><th>Certificate</th>"
                           "<th>Calibrated on</th><th>Due on</th><th>Stated accuracy</th></tr>");
    // An absolute accuracy without a unit of its own is given in the unit of the reference, which
    // is then appended. In the other cases the text of accuracyText() stands alone.
    for (const ReferenceRecord &r : record.references)
        html += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td>"
                               "<td>%6</td><td>%7</td></tr>")
                    .arg(esc(referenceKindWords(r.kind)), esc(r.makeModel), esc(r.serial),
                         esc(r.certificate), registerDateText(r.calibratedOn),
                         registerDateText(r.dueOn),
                         esc(Tolerances::accuracyText(r.accuracy) +
                             (r.accuracy.kind == Tolerances::Accuracy::Kind::Absolute &&
                                      r.accuracy.unit.isEmpty()
                                  ? r.unit
                                  : QString())));
    html += QStringLiteral("</table>");
    for (const QString &w : record.warnings)
        html += QStringLiteral("<p>Note: %1</p>").arg(esc(w));

    // The template adds the full stop to these two statements, so their constants must not end in
    // one; Unsigned further down is printed as it stands.
    html += QStringLiteral("<p>%1.</p><p>%2.</p>").arg(esc(OnlyTheItem), esc(InFullOnly));
    if (signing.isSigned)
        html += QStringLiteral("<p>This certificate and its JSON record are signed "
                               "electronically (Ed25519, detached signature in the .sig file "
                               "beside each); the laboratory's key has the fingerprint "
                               "%1.</p>")
                    .arg(esc(signing.fingerprint));
    else
        html += QStringLiteral("<p>%1</p>").arg(esc(Unsigned));
    html +=
        QStringLiteral("<p>Signatory: %1</p></body></html>").arg(esc(orNotRecorded(s.technician)));
    return html;
}

// Treats the laid-out text as one tall strip and shows one slice of it per page, with a footer
// below. The page count for the footer is known before drawing starts, because the layout is
// complete by then.
QByteArray certificatePdf(const Record &record, const QDate &issued, const Signing &signing)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block destroys the painter and then the writer before the buffer is read. A
        // PDF gets its closing part only when painting ends, so reading earlier would give an
        // incomplete file.
        QPdfWriter writer(&buffer);
        writer.setResolution(300);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                         QMarginsF(15, 12, 15, 12), QPageLayout::Millimeter));
        writer.setTitle(QStringLiteral("Calibration certificate %1").arg(record.certificateNumber));
        writer.setCreator(QStringLiteral("txsetup"));

        QPainter painter(&writer);
        // Width and height cover the area inside the margins, in dots: 267 by 186 mm of the A4
        // sheet, or about 3150 by 2200 dots at this resolution.
        const QRectF area(QPointF(0, 0), QSizeF(writer.width(), writer.height()));
        QFont footerFont = painter.font();
        footerFont.setPointSizeF(8);
        // The footer gets twice the height of its font, measured on the writer so that the result
        // is in the writer's dots.
        const double footer = QFontMetricsF(footerFont, &writer).height() * 2;
        const QSizeF body(area.width(), area.height() - footer);

        QTextDocument doc;
        // The layout must measure its fonts on the writer; with screen metrics, text and page
        // breaks would not fit a page of 300 dots per inch.
        doc.documentLayout()->setPaintDevice(&writer);
        doc.setDocumentMargin(0);
        doc.setPageSize(body);
        doc.setHtml(certificateHtml(record, issued, signing));
        const int pages = std::max(1, doc.pageCount());
        for (int page = 0; page < pages; ++page) {
            if (page > 0)
                writer.newPage();
            painter.save();
            // With a body 2000 dots high, page index 2 moves the strip up by 4000, and the
            // rectangle from 4000 to 6000 admits only that slice. save() and restore() confine the
            // shift to the body, since the footer is placed in page coordinates.
            painter.translate(0, -page * body.height());
            doc.drawContents(&painter, QRectF(QPointF(0, page * body.height()), body));
            painter.restore();
            painter.setFont(footerFont);
            painter.drawText(QRectF(0, area.height() - footer, area.width(), footer),
                             Qt::AlignBottom | Qt::AlignLeft,
                             QStringLiteral("Certificate %1").arg(record.certificateNumber));
            painter.drawText(QRectF(0, area.height() - footer, area.width(), footer),
                             Qt::AlignBottom | Qt::AlignRight,
                             QStringLiteral("Page %1 of %2").arg(page + 1).arg(pages));
        }
    }
    return buffer.data();
}

// Text goes in as recorded, so a missing customer is an empty string here where the PDF prints
// NotRecorded, and missing numbers are null. issue() signs exactly the bytes returned, so any
// later change to them, even of the indentation, no longer matches the signature.
QByteArray certificateJson(const Record &record, const QDate &issued, const Signing &signing)
{
    const Verification::RunSetup &s = record.setup;
    // QJsonObject keeps its keys sorted, so the order of these assignments does not show in the
    // file.
    QJsonObject o;
    o[QStringLiteral("certificate_number")] = record.certificateNumber;
    o[QStringLiteral("unit_id")] = s.item.unitId;
    o[QStringLiteral("firmware")] = s.item.firmware.trimmed();
    o[QStringLiteral("item")] = s.item.description;
    o[QStringLiteral("span")] = QJsonObject{{QStringLiteral("low"), s.span.low},
                                            {QStringLiteral("high"), s.span.high},
                                            {QStringLiteral("unit"), s.span.unit}};
    // The limit above forms the object itself, and "below" is added only when the two differ.
    // Limits of +0.5 and -0.2 % of span give the value 0.5 with a nested "below" of value 0.2;
    // without "below" the one limit holds both ways.
    QJsonObject tolerance = limitJson(s.tolerance.above);
    if (!s.tolerance.symmetric())
        tolerance[QStringLiteral("below")] = limitJson(s.tolerance.below);
    o[QStringLiteral("tolerance")] = tolerance;
    o[QStringLiteral("decision_rule")] = Grading::decisionRuleKey(s.rule);
    o[QStringLiteral("coverage_factor")] = Grading::CoverageFactor;

    // The points and hysteresis at the top level are those of the final result. Without one, the
    // list is empty and the hysteresis null.
    const PhaseResult *leaving = record.finalResult();
    o[QStringLiteral("points")] = leaving ? pointsJson(record, *leaving) : QJsonArray();
    o[QStringLiteral("hysteresis_pct_span")] =
        leaving ? optionalNumber(leaving->hysteresisPctSpan) : QJsonValue();
    o[QStringLiteral("verdict")] = Verification::runVerdictText(record.verdict());
    o[QStringLiteral("adjusted")] = record.adjusted();
    // After an adjustment the earlier results get an object of their own; otherwise the key is
    // absent rather than null. The dereference relies on adjusted() holding only when asFound is
    // set.
    if (record.adjusted()) {
        const PhaseResult &f = *record.asFound;
        o[QStringLiteral("as_found")] = QJsonObject{
            {QStringLiteral("points"), pointsJson(record, f)},
            {QStringLiteral("hysteresis_pct_span"), optionalNumber(f.hysteresisPctSpan)},
            {QStringLiteral("verdict"), Verification::runVerdictText(f.verdict)}};
    }

    QJsonArray refs;
    for (const ReferenceRecord &r : record.references)
        refs << QJsonObject{{QStringLiteral("serial"), r.serial},
                            {QStringLiteral("certificate"), r.certificate},
                            {QStringLiteral("due"), registerDateText(r.dueOn)},
                            {QStringLiteral("calibrated"), registerDateText(r.calibratedOn)},
                            {QStringLiteral("kind"), referenceKindKey(r.kind)},
                            {QStringLiteral("make_model"), r.makeModel},
                            {QStringLiteral("accuracy"), Tolerances::accuracyText(r.accuracy)},
                            {QStringLiteral("unit"), r.unit}};
    o[QStringLiteral("references")] = refs;
    o[QStringLiteral("warnings")] = QJsonArray::fromStringList(record.warnings);
    o[QStringLiteral("calibrated_on")] =
        record.asFound ? dateText(record.asFound->started) : QString();
    o[QStringLiteral("issued_on")] = issued.toString(QStringLiteral("yyyy-MM-dd"));
    o[QStringLiteral("laboratory")] = s.laboratory;
    o[QStringLiteral("customer")] = s.customer;
    o[QStringLiteral("technician")] = s.technician;
    o[QStringLiteral("conditions")] =
        QJsonObject{{QStringLiteral("temperature_c"), optionalNumber(s.ambientTemperatureC)},
                    {QStringLiteral("humidity_pct"), optionalNumber(s.ambientHumidityPct)}};
    o[QStringLiteral("signed")] = signing.isSigned;
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

QByteArray labelPdf(const Record &record, const QDate &issued)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // As in certificatePdf(), this block has to close before the buffer is read.
        QPdfWriter writer(&buffer);
        writer.setResolution(300);
        // Portrait keeps the label 100 mm wide and 50 mm high as given, where Landscape would swap
        // the sides. The margins leave 92 by 42 mm.
        writer.setPageLayout(QPageLayout(QPageSize(QSizeF(100, 50), QPageSize::Millimeter),
                                         QPageLayout::Portrait, QMarginsF(4, 4, 4, 4),
                                         QPageLayout::Millimeter));
        writer.setTitle(QStringLiteral("Calibration label %1").arg(record.certificateNumber));
        writer.setCreator(QStringLiteral("txsetup"));
        QPainter painter(&writer);
        const QRectF area(0, 0, writer.width(), writer.height());
        // The code is a square as high as the printable area, set against the right edge. It takes
        // 42 of the 92 mm and leaves 50 mm for the text.
        const double qrSide = area.height();
        paintQr(painter, QRectF(area.right() - qrSide, area.top(), qrSide, qrSide),
                record.certificateNumber);

        const Verification::RunSetup &s = record.setup;
        const PhaseResult *found = record.asFound ? &*record.asFound : nullptr;
        // The date is that of the calibration. The issue date stands in only without an as-found
        // phase, a case that issue() turns away before it asks for a label.
        const QStringList lines{
            QStringLiteral("CALIBRATED"),
            QStringLiteral("Unit ID: %1").arg(s.item.unitId),
            QStringLiteral("Certificate: %1").arg(record.certificateNumber),
            QStringLiteral("Date: %1")
                .arg(found ? dateText(found->started)
                           : issued.toString(QStringLiteral("yyyy-MM-dd"))),
            QStringLiteral("Verdict: %1").arg(Verification::runVerdictText(record.verdict())),
            QStringLiteral("Technician: %1").arg(orNotRecorded(s.technician)),
        };
        QFont font = painter.font();
        font.setPointSizeF(8);
        painter.setFont(font);
        // The lines share the height evenly: six lines on 42 mm get 7 mm each, and a further line
        // would shrink them all.
        const double line = area.height() / lines.size();
        for (qsizetype i = 0; i < lines.size(); ++i)
            painter.drawText(QRectF(0, i * line, area.width() - qrSide, line),
                             Qt::AlignVCenter | Qt::AlignLeft, lines.at(i));
    }
    return buffer.data();
}

// Gives the modules row by row, true for dark, without the light margin, which paintQr() adds. The
// list is empty when libqrencode makes no code, for example because the text is too long.
QList<QList<bool>> qrModules(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // Version 0 lets the library pick the smallest symbol that fits, and level M can restore
    // roughly 15 % of damaged data. The code belongs to the library, so the pointer releases it
    // through QRcode_free.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_M), &QRcode_free);
    QList<QList<bool>> out;
    if (!code)
        return out;
    for (int y = 0; y < code->width; ++y) {
        QList<bool> row;
        // The data holds one byte per module, row after row: at width 21, row 2 and column 3 are
        // byte 2 * 21 + 3 = 45. Only the lowest bit means dark; the other bits describe the
        // module's role and are masked out.
        for (int x = 0; x < code->width; ++x)
            row << ((code->data[y * code->width + x] & 1) != 0);
        out << row;
    }
    return out;
}

// Keeps ASCII letters, digits, hyphens and underscores and replaces the rest, so a number cannot
// add folders or an extension to the path: "CAL/7.1" becomes "CAL_7_1". Different numbers can give
// the same name; issue() then stops at the file that exists already.
QString fileBaseName(const QString &number)
{
    QString out;
    for (QChar c : number) {
        const bool keep = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                          (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                          (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                          c == QLatin1Char('-') || c == QLatin1Char('_');
        out += keep ? c : QLatin1Char('_');
    }
    return out.isEmpty() ? QStringLiteral("_") : out;
}

// Success is an empty error, with files listing what was written. A number drawn here is stored in
// the Record and stays there when a later step fails, so a second attempt with that Record uses it
// again.
Issued issue(Record &record, const IssueRequest &request, NumberSequence &numbers)
{
    Issued out;
    // This test comes first so that a refused run neither loads a key nor uses up a number.
    if (!record.asFound || record.verdict() == Verification::RunVerdict::Aborted) {
        out.error = QStringLiteral("An aborted run gets no certificate.");
        return out;
    }
    std::optional<SigningKey> key;
    Signing signing;
    // An empty path means unsigned files. A key that was asked for but cannot be loaded ends the
    // issue instead of falling back to that, and it does so before a number is drawn.
    if (!request.keyPath.isEmpty()) {
        QString error;
        key = SigningKey::load(request.keyPath, &error);
        if (!key) {
            out.error = error;
            return out;
        }
        signing = Signing{true, key->fingerprint()};
    }
    // A Record that has a number keeps it. One made of blanks alone is refused like a failed draw,
    // since it would identify nothing.
    if (record.certificateNumber.isEmpty()) {
        QString error;
        const std::optional<QString> number = numbers.next(&error);
        if (!number || number->trimmed().isEmpty()) {
            out.error = QStringLiteral("No certificate number can be had: ") + error;
            return out;
        }
        record.certificateNumber = *number;
    }
    out.certificateNumber = record.certificateNumber;

    const QDate issued = request.issued.isValid() ? request.issued : QDate::currentDate();
    // Both documents are made once and held in memory, so the bytes signed below are the same ones
    // that are saved.
    const QByteArray pdf = certificatePdf(record, issued, signing);
    const QByteArray json = certificateJson(record, issued, signing);
    const QString base = request.basePath.isEmpty()
                             ? QDir(request.folder).filePath(fileBaseName(record.certificateNumber))
                             : request.basePath;
    QList<std::pair<QString, QByteArray>> files{{base + QStringLiteral(".pdf"), pdf}};
    if (key)
        files.append({base + QStringLiteral(".pdf.sig"), key->sign(pdf)});
    files.append({base + QStringLiteral(".json"), json});
    if (key)
        files.append({base + QStringLiteral(".json.sig"), key->sign(json)});
    if (request.withLabel)
        files.append({base + QStringLiteral("-label.pdf"), labelPdf(record, issued)});

    // All files are checked before the first is written, so an empty document or signature, or a
    // name already taken, leaves the folder unchanged.
    for (const auto &[path, bytes] : files) {
        if (bytes.isEmpty()) {
            out.error = QStringLiteral("The certificate could not be made (%1).").arg(path);
            return out;
        }
        if (QFileInfo::exists(path)) {
            out.error = QStringLiteral("%1 exists already; a certificate is never written over.")
                            .arg(QDir::toNativeSeparators(path));
            return out;
        }
    }
    for (const auto &[path, bytes] : files) {
        if (const std::optional<QString> reason = saveFileAt(path, bytes)) {
            // Takes back what this call has written, so that no partial set stays behind. The list
            // holds only paths saved in this loop, so files from elsewhere are not touched.
            for (const QString &written : std::as_const(out.files))
                QFile::remove(written);
            out.files.clear();
            out.error = QStringLiteral("The certificate could not be written: %1\n%2")
                            .arg(QDir::toNativeSeparators(path), *reason);
            return out;
        }
        out.files << path;
    }
    return out;
}

} // namespace Certificate
