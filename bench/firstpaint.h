// Start-up probe shared by the program's start and the bare Qt peer, so that
// both are timed at the same moment: when the window's first paint is over.
#pragma once

class QWidget;

// Once `window` has been painted for the first time (its children included),
// writes "painted <CLOCK_MONOTONIC ns>" to standard output and ends the
// process at once.
void ExitAfterFirstPaint(QWidget* window);
