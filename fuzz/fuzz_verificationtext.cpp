// The texts a technician types for a verification run: the tolerance
// ("0.25%span", "0.5%reading", "2Pa", "+0.3%span/-0.2%span"), a reference's
// stated accuracy ("0.01%FS", "0.02%reading", "0.05"), the register's dates
// (yyyy-MM-dd), plain decimals, and a whole register row from its texts.
//
// The first byte picks the case; the rest is the text (for a row: its nine
// fields split at NUL bytes). Whatever is read has finite, non-negative
// values, and its own text reads back as the same thing.
#include "verification/referenceregister.h"
#include "verification/tolerance.h"

#include "fuzzsupport.h"

#include <cmath>

namespace {

void limitHolds(const Tolerances::Limit &l)
{
    check(std::isfinite(l.value) && l.value >= 0);
    check((l.kind == Tolerances::Kind::Absolute) == !l.unit.isEmpty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    InputReader in(data, size);
    const int which = in.byte() % 5;
    const QByteArray rest = in.rest();
    const QString text = QString::fromUtf8(rest);
    switch (which) {
    case 0: {
        const std::optional<Tolerances::Tolerance> t = Tolerances::parseTolerance(text);
        if (!t)
            break;
        limitHolds(t->above);
        limitHolds(t->below);
        check(Tolerances::parseTolerance(Tolerances::toleranceText(*t)) == t);
        break;
    }
    case 1: {
        const std::optional<Tolerances::Accuracy> a = Tolerances::parseAccuracy(text);
        if (!a)
            break;
        check(std::isfinite(a->value) && a->value >= 0);
        check(Tolerances::parseAccuracy(Tolerances::accuracyText(*a)) == a);
        break;
    }
    case 2: {
        const std::optional<QDate> d = parseRegisterDate(text);
        if (!d)
            break;
        check(d->isValid());
        check(registerDateText(*d) == text);
        break;
    }
    case 3: {
        const std::optional<double> v = Tolerances::parseDecimal(text);
        if (!v)
            break;
        check(std::isfinite(*v));
        check(Tolerances::parseDecimal(Tolerances::decimalText(*v)) == v);
        break;
    }
    default: {
        const QStringList w = inputWords(reinterpret_cast<const std::uint8_t *>(rest.constData()),
                                         static_cast<std::size_t>(rest.size()));
        const ReferenceTexts t{w.value(0), w.value(1), w.value(2), w.value(3), w.value(4),
                               w.value(5), w.value(6), w.value(7), w.value(8)};
        QString error;
        const std::optional<ReferenceRecord> r = referenceFromTexts(t, &error);
        check(r.has_value() == error.isEmpty());
        if (!r)
            break;
        check(!ReferenceRegister::problemOf(*r));
        check(referenceFromTexts(textsOfReference(*r), nullptr) == r);
        break;
    }
    }
    return 0;
}
