#pragma once
// The text caret in the theme's cyan: Qt draws a line edit's caret in the
// colour of its text.
class QLineEdit;

namespace ui {

// Draws campo's caret in cyan, blinking at the system's rate while focused.
void cursorCiano(QLineEdit *campo);

}  // namespace ui
