#pragma once

class QLabel;

// A caption that comes and goes (a progress step, an instruction) keeps its
// place: the label keeps its height while it is empty or hidden, so that
// the controls beneath it never jump when it appears. lines: how many lines
// of its font (at its largest, pointSize when given) it reserves.
void reserveCaptionSpace(QLabel &label, int lines = 1, int pointSize = 0, bool bold = false);

class QGroupBox;

// A frame whose title comes and goes (a progress caption set and cleared)
// keeps the room of its title: while the title is empty its layout moves
// its contents down by what the title took, so they stay where they were.
// The frame must have its layout when this is called.
void keepTitleSpace(QGroupBox &frame);
