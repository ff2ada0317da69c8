/*
 * Keeps a layout from jumping when a caption is hidden or a group box loses its title. Labels get
 * a minimum height measured from sample text and keep their place while hidden. For a group box,
 * an event filter owned by the frame moves the height of a missing title into the layout's top
 * margin.
 */
#include "reservedspace.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>

#include <algorithm>

void reserveCaptionSpace(QLabel &label, int lines, int pointSize, bool bold)
{
    // This copy of the font serves only to measure; the label's own font stays as it is. A point
    // size of 0 or less keeps the current size.
    QFont font = label.font();
    if (pointSize > 0)
        font.setPointSize(pointSize);
    if (bold)
        font.setBold(true);
    const QMargins margins = label.contentsMargins();
    const int frame = 2 * label.frameWidth();
    // As the label measures its text, for lines of it.
    QStringList sample;
    for (int i = 0; i < std::max(1, lines); ++i)
        sample << QStringLiteral("Xg");
    const QRect text = QFontMetrics(font).boundingRect(QRect(0, 0, 10000, 10000), Qt::AlignLeft,
                                                       sample.join(QLatin1Char('\n')));
    const int height =
        text.height() + margins.top() + margins.bottom() + frame + 2 * label.margin();
    // Only ever raises the minimum, so a larger one set earlier stands.
    label.setMinimumHeight(std::max(label.minimumHeight(), height));
    QSizePolicy policy = label.sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    label.setSizePolicy(policy);
}

namespace {

// Watches the frame's contents margins, which the frame sets anew from its
// title, and gives the difference to its layout's top margin.
class TitleSpaceKeeper final : public QObject
{
public:
    TitleSpaceKeeper(QGroupBox &frame, int layoutTop, int titledTop)
        : QObject(&frame), m_frame(frame), m_layoutTop(layoutTop), m_titledTop(titledTop)
    {
        frame.installEventFilter(this);
        adjust();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_frame && event->type() == QEvent::ContentsRectChange)
            adjust();
        return QObject::eventFilter(watched, event);
    }

private:
    void adjust()
    {
        QLayout *layout = m_frame.layout();
        if (!layout)
            return;
        const int top = m_frame.contentsMargins().top();
        // While a title is shown its margin is noted afresh, so a changed font or style is
        // followed.
        if (!m_frame.title().isEmpty())
            m_titledTop = top;
        QMargins margins = layout->contentsMargins();
        // With a layout top of 9 and a titled top of 20, an untitled top of 4 gives 9 + 16 = 25,
        // and 4 + 25 equals the titled 20 + 9.
        margins.setTop(m_layoutTop + std::max(0, m_titledTop - top));
        if (margins != layout->contentsMargins())
            layout->setContentsMargins(margins);
    }

    QGroupBox &m_frame;
    int m_layoutTop;
    int m_titledTop;
};

} // namespace

void keepTitleSpace(QGroupBox &frame)
{
    // The style and font must be applied before the margins are read. The layout should be in
    // place too, as its top margin is the base for later adjustments.
    frame.ensurePolished();
    const int layoutTop = frame.layout() ? frame.layout()->contentsMargins().top() : 0;
    // The room a title takes, as the frame works it out for one.
    const QString title = frame.title();
    if (title.isEmpty())
        frame.setTitle(QStringLiteral("X"));
    const int titledTop = frame.contentsMargins().top();
    if (title.isEmpty())
        frame.setTitle(title);
    new TitleSpaceKeeper(frame, layoutTop, titledTop);
}
