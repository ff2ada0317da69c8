#pragma once

#include <QColor>
#include <QWidget>

#include <array>

class QFrame;
class QLabel;

// The range pot indicator (Picture1): a row of 47 small segments 8 pixels
// apart (Shape1_1 .. Shape1_47, numbered from the left) and two pointer
// marks, TopIndicator above the row and BottomIndicator below it, whose left
// edges move with the reading.
class PotIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit PotIndicator(QWidget *parent = nullptr);

    static constexpr QColor Red{255, 0, 0};
    static constexpr QColor BrightGreen{0, 255, 0};
    static constexpr QColor DarkGreen{0, 192, 0};

    // All red, the centre bright green, its two neighbours dark green.
    void resetColours();
    // Every segment bright green (the pot is set).
    void allGreen();
    // The colour of the segment at a position from the left (1 to 47).
    QColor segmentColour(int position) const;

    // Both pointers' left edges at this many pixels (a pointer outside the
    // picture is not seen).
    void placePointers(double left);
    double pointerLeft() const { return m_pointerLeft; }
    QLabel *topIndicator() const { return m_top; }
    QLabel *bottomIndicator() const { return m_bottom; }

private:
    void setSegment(int position, const QColor &colour);

    std::array<QFrame *, 47> m_segments{};
    QLabel *m_top;
    QLabel *m_bottom;
    double m_pointerLeft = 192;
};
