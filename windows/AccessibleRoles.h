// What assistive technologies (screen readers) are told about the program's own kinds of control
// where Qt's defaults say the wrong thing: the four windows built on a plain QWidget are windows,
// not fillers, and the registration text is a link that can be followed.
#pragma once

// Installs the accessibility factory for those kinds, once; every window calls it when built.
void installAccessibleRoles();
