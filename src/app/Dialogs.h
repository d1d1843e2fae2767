// Message boxes go through here so tests can record them instead of blocking on a modal box.
#pragma once

#include "common/Cp1251Text.h"

class QWidget;

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Plain message with an "OK" button.
    virtual void Message(const cp1251::Text& text) = 0;
    // Warning box with the one button "OK".
    virtual void Warning(const cp1251::Text& text) = 0;
    // The error box an event reaction ends with when something it did failed.
    virtual void Error(const cp1251::Text& text) = 0;
};

class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(QWidget* parent = nullptr) : m_parent(parent) {}
    void SetParent(QWidget* parent) { m_parent = parent; }
    void Message(const cp1251::Text& text) override;
    void Warning(const cp1251::Text& text) override;
    void Error(const cp1251::Text& text) override;

private:
    QWidget* m_parent;
};
