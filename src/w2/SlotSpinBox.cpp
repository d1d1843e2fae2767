/*
 * A 1..30 spin box that takes any text while typing; Slot() and valueFromText both turn it into a
 * number through SlotFromText, so the two agree on odd input.
 */
#include "w2/SlotSpinBox.h"

#include "common/QtText.h"
#include "w2/LinkTable.h"

#include <QLineEdit>

SlotSpinBox::SlotSpinBox(QWidget* parent) : QSpinBox(parent) {
    setRange(1, 30);
    setValue(1);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    connect(lineEdit(), &QLineEdit::textChanged, this, &SlotSpinBox::SlotTextChanged);
}

int SlotSpinBox::Slot() const {
    return SlotFromText(FromQString(lineEdit()->text())).slot;
}

void SlotSpinBox::SetText(const QString& text) {
    lineEdit()->setText(text);
}

// Refusing nothing here keeps half-typed text in the field.
QValidator::State SlotSpinBox::validate(QString&, int&) const {
    return QValidator::Acceptable;
}

int SlotSpinBox::valueFromText(const QString& text) const {
    return SlotFromText(FromQString(text)).slot;
}

void SlotSpinBox::fixup(QString&) const {}
