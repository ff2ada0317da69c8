/*
 * Shows a reading as a position along a fixed row of coloured frames, with one mark above and one
 * below that move together. The constructor builds the child widgets once and gives them their
 * first colours and place; later calls change just palettes and pointer positions. Segments are
 * numbered from 1 but stored from index 0, so each access subtracts one.
 */
#include "potindicator.h"

#include "calibrationmath.h"

#include <QFrame>
#include <QLabel>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kSegmentWidth = 7;
constexpr int kSegmentTop = 14;
constexpr int kSegmentHeight = 16;
constexpr int kPointerWidth = 8;
} // namespace

PotIndicator::PotIndicator(QWidget *parent)
    : QWidget(parent), m_top(new QLabel(QStringLiteral("\u25bc"), this)),
      m_bottom(new QLabel(QStringLiteral("\u25b2"), this))
{
    using namespace CalibrationMath;
    setObjectName(QStringLiteral("Picture1"));
    // With 47 segments 8 pixels apart this is (47 + 2) * 8 = 392 wide, and 14 * 2 + 16 = 44 high:
    // the row with one pointer's height above and below it.
    setFixedSize((SegmentCount + 2) * SegmentPitch, kSegmentTop * 2 + kSegmentHeight);
    for (int p = 1; p <= SegmentCount; ++p) {
        auto *s = new QFrame(this);
        s->setObjectName(QStringLiteral("Shape1_%1").arg(p));
        s->setGeometry(segmentLeft(p), kSegmentTop, kSegmentWidth, kSegmentHeight);
        // Without this a child frame would not paint its Window colour, and the palette changes in
        // setSegment would not show.
        s->setAutoFillBackground(true);
        m_segments[static_cast<std::size_t>(p - 1)] = s;
    }
    for (QLabel *pointer : {m_top, m_bottom}) {
        pointer->setFixedSize(kPointerWidth, kSegmentTop);
        pointer->setAlignment(Qt::AlignCenter);
        QFont f = pointer->font();
        f.setPixelSize(kSegmentTop - 4);
        pointer->setFont(f);
    }
    m_top->setObjectName(QStringLiteral("TopIndicator"));
    m_bottom->setObjectName(QStringLiteral("BottomIndicator"));
    // Needs the array filled by the loop above, since setSegment dereferences the stored frames.
    resetColours();
    placePointers(CentreLeft);
}

void PotIndicator::setSegment(int position, const QColor &colour)
{
    QFrame *s = m_segments.at(static_cast<std::size_t>(position - 1));
    QPalette pal = s->palette();
    pal.setColor(QPalette::Window, colour);
    s->setPalette(pal);
}

QColor PotIndicator::segmentColour(int position) const
{
    if (position < 1 || position > CalibrationMath::SegmentCount)
        return {};
    return m_segments.at(static_cast<std::size_t>(position - 1))->palette().color(QPalette::Window);
}

void PotIndicator::resetColours()
{
    using namespace CalibrationMath;
    for (int p = 1; p <= SegmentCount; ++p)
        setSegment(p, Red);
    setSegment(CentreSegment, BrightGreen);
    setSegment(CentreSegment - 1, DarkGreen);
    setSegment(CentreSegment + 1, DarkGreen);
}

void PotIndicator::allGreen()
{
    for (int p = 1; p <= CalibrationMath::SegmentCount; ++p)
        setSegment(p, BrightGreen);
}

void PotIndicator::placePointers(double left)
{
    // Kept unrounded and unclamped, so pointerLeft() can differ from where the marks really stand.
    m_pointerLeft = left;
    // Exactly where the reading puts them, also outside the picture (which
    // clips them); only a reading far beyond any output is held back, so
    // the position stays a pixel number.
    constexpr double kFarOff = 1e6;
    // A NaN or infinite value puts the marks at 0, and 5e7 becomes 1000000.
    const double reach = std::clamp(std::isfinite(left) ? left : 0.0, -kFarOff, kFarOff);
    const int x = static_cast<int>(std::lround(reach));
    m_top->move(x, 0);
    m_bottom->move(x, kSegmentTop + kSegmentHeight);
}
