#pragma once
// The text caret in the theme's cyan: Qt draws a text field's caret in the
// colour of its text, and a text box's by inverting what lies under it.
class QLineEdit;
class QPlainTextEdit;

namespace ui {

// Draws campo's caret in cyan, blinking at the system's rate while focused.
void cursorCiano(QLineEdit *campo);
void cursorCiano(QPlainTextEdit *campo);

}  // namespace ui
