/*
 * Colours controls through style sheets and records the same colour in a dynamic property, one key
 * per kind of control. The readers consult that property and not the style sheet; setters ignore a
 * null control.
 */
#include "testcolours.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace TestColours {

namespace {
const char *const kFace = "faceColour";
const char *const kCaption = "captionColour";
const char *const kText = "textColour";
} // namespace

void paintButton(QPushButton *button, std::optional<QColor> colour)
{
    if (!button)
        return;
    if (colour) {
        // QColor::name() gives the #rrggbb form that style sheets accept: LightGreen (128, 255,
        // 128) becomes #80ff80.
        button->setStyleSheet(QStringLiteral("background-color: %1;").arg(colour->name()));
        button->setProperty(kFace, *colour);
    } else {
        button->setStyleSheet(QString());
        // An invalid QVariant removes the dynamic property, so buttonColour() answers nullopt
        // again.
        button->setProperty(kFace, QVariant());
    }
}

std::optional<QColor> buttonColour(const QPushButton *button)
{
    const QVariant v = button ? button->property(kFace) : QVariant();
    if (!v.isValid())
        return std::nullopt;
    return v.value<QColor>();
}

void setCaptionColour(QGroupBox *frame, const QColor &colour)
{
    if (!frame)
        return;
    frame->setStyleSheet(QStringLiteral("QGroupBox::title { color: %1; }").arg(colour.name()));
    frame->setProperty(kCaption, colour);
}

QColor captionColour(const QGroupBox *frame)
{
    // A null frame and one never coloured both read as Black.
    const QVariant v = frame ? frame->property(kCaption) : QVariant();
    return v.isValid() ? v.value<QColor>() : Black;
}

void setTextColour(QLabel *label, const QColor &colour)
{
    if (!label)
        return;
    // A style sheet of its own, so that the frames' caption colours (style
    // sheets on the frames) never reach it.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    label->setProperty(kText, colour);
}

QColor textColour(const QLabel *label)
{
    if (!label)
        return {};
    const QVariant v = label->property(kText);
    // Without a recorded colour the palette's text colour answers; a null label gave an invalid
    // QColor above.
    return v.isValid() ? v.value<QColor>() : label->palette().color(QPalette::WindowText);
}

} // namespace TestColours
