#pragma once
// What the program's own edit controls (TCNPEdit, TNumericF) share: text reaches them only
// through their key handling, never by paste, drop, middle-click or an input method.

#include <QLineEdit>

class QContextMenuEvent;
class QKeyEvent;
class QMouseEvent;

namespace fx::editguard {

// Turns off drops and the input method.
void install(QLineEdit* edit);
// Keys that only move the caret, select or copy; QLineEdit handles them unchanged.
bool isHarmlessKey(const QKeyEvent* event);
// Keys a dialog or the focus chain wants: Tab, Enter, Escape, F-keys and Alt shortcuts.
bool isWindowKey(const QKeyEvent* event);
// The context menu with copy and select-all only.
void contextMenu(QLineEdit* edit, QContextMenuEvent* event);
// True when the release would paste the selection (X11 middle button); it must be swallowed.
bool isSelectionPaste(const QMouseEvent* event);

} // namespace fx::editguard
