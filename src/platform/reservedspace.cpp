#include "reservedspace.h"

#include <QFontMetrics>
#include <QLabel>

#include <algorithm>

void reserveCaptionSpace(QLabel &label, int lines, int pointSize, bool bold)
{
    QFont font = label.font();
    if (pointSize > 0)
        font.setPointSize(pointSize);
    if (bold)
        font.setBold(true);
    const QMargins margins = label.contentsMargins();
    const int frame = 2 * label.frameWidth();
    const int height = QFontMetrics(font).lineSpacing() * lines + margins.top() +
                       margins.bottom() + frame + 2 * label.margin();
    label.setMinimumHeight(std::max(label.minimumHeight(), height));
    QSizePolicy policy = label.sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    label.setSizePolicy(policy);
}
