#pragma once

class QLabel;

// A caption that comes and goes (a progress step, an instruction) keeps its
// place: the label keeps its height while it is empty or hidden, so that
// the controls beneath it never jump when it appears. lines: how many lines
// of its font (at its largest, pointSize when given) it reserves.
void reserveCaptionSpace(QLabel &label, int lines = 1, int pointSize = 0, bool bold = false);
