/*
 * Colours buttons, group box captions and labels, and reads those colours back. Buttons and
 * captions are painted by style sheet, with the colour also kept in a dynamic property for the
 * readers; labels use their palette for both.
 */
#include "testcolours.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace TestColours {

namespace {
const char *const kFace = "faceColour";
const char *const kCaption = "captionColour";
} // namespace

void paintButton(QPushButton *button, std::optional<QColor> colour)
{
    if (!button)
        return;
    if (colour) {
        button->setStyleSheet(QStringLiteral("background-color: %1;").arg(colour->name()));
        button->setProperty(kFace, *colour);
    } else {
        // Setting an invalid QVariant removes the dynamic property, so buttonColour() returns
        // nullopt again.
        button->setStyleSheet(QString());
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
    const QVariant v = frame ? frame->property(kCaption) : QVariant();
    // A null frame and one never coloured both read as Black.
    return v.isValid() ? v.value<QColor>() : Black;
}

void setTextColour(QLabel *label, const QColor &colour)
{
    if (!label)
        return;
    // palette() returns a const reference, so a copy is changed and set back.
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

QColor textColour(const QLabel *label)
{
    return label ? label->palette().color(QPalette::WindowText) : QColor();
}

} // namespace TestColours
