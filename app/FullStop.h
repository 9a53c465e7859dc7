// The error box's full-stop rule.
#pragma once

#include <QString>

// Adds "." unless the text is empty or its last character's code is at most 0x2E (control
// characters, space, and ASCII punctuation from "!" to "." itself).
QString withFullStop(const QString& message);
