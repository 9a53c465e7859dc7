// The full stops added to a failure's message: the error box's rule, and the start-up failure
// box's own.
#pragma once

#include <QString>

// Adds "." unless the text is empty or its last character's code is at most 0x2E (control
// characters, space, and ASCII punctuation from "!" to "." itself).
QString withFullStop(const QString& message);

// Adds "." unless the text is empty or ends in "." itself. The start-up failure box is not the
// error box: its text is made the way the system's run-time library reports a failure nothing
// caught, which adds a full stop after anything but one, so "!" and "?" get one too.
QString withStartupFullStop(const QString& message);
