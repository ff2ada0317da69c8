#pragma once

#include <QColor>

#include <optional>

class QGroupBox;
class QLabel;
class QPushButton;

// The colours of the device-test controls: coloured buttons, frame captions
// and label texts. Each setter also keeps the colour as a property of the
// control, so the state can be read back whatever the style draws.
namespace TestColours {

inline const QColor LightGreen{128, 255, 128}; // an ON in force
inline const QColor LightRed{255, 128, 128};   // an OFF in force
inline const QColor LevelGreen{128, 184, 128}; // the slider label of the level
inline const QColor DarkGreen{0, 128, 0};      // a frame caption while active
inline const QColor Black{0, 0, 0};

// A coloured button; nullopt: the normal button face.
void paintButton(QPushButton *button, std::optional<QColor> colour);
std::optional<QColor> buttonColour(const QPushButton *button);

void setCaptionColour(QGroupBox *frame, const QColor &colour);
QColor captionColour(const QGroupBox *frame);

void setTextColour(QLabel *label, const QColor &colour);
QColor textColour(const QLabel *label);

} // namespace TestColours
