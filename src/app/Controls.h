// Helpers that build the classic controls with their object names and geometry.
#pragma once

#include <QEvent>
#include <QString>
#include <functional>

class QGroupBox;
class QObject;
class QPushButton;
class QWidget;

// A menu caption that shows `text` as it is ("&" is no mnemonic).
[[nodiscard]] QString MenuCaption(const QString& text);

// The panels' geometry is the classic one, laid out for an 8-point interface font.
void UseClassicFont(QWidget* window);

// Back from minimised, shown, raised and active.
void BringToFront(QWidget& window);

// A push button with the given object name, caption and geometry.
QPushButton* MakeButton(QWidget* parent, const char* objectName, const QString& caption, int x,
                        int y, int w, int h);
// A group box whose caption is also its accessible name (a box inside another would otherwise
// report the outer caption).
QGroupBox* MakeGroupBox(QWidget* parent, const char* objectName, const QString& caption, int x,
                        int y, int w, int h);
// A new caption of a group box, its accessible name following.
void SetGroupBoxTitle(QGroupBox* box, const QString& caption);

enum class EventWatch { Every, First };
// Calls `react` when `watched` gets an event of `type`, before the object handles it (the event
// goes on). The watch lasts as long as `watched`; with EventWatch::First, until the first one.
void WatchEvent(QObject& watched, QEvent::Type type, std::function<void()> react,
                EventWatch watch = EventWatch::Every);
