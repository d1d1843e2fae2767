// The contacts editor's slot number: any text may be typed; a number out of 1..30 is brought back
// into the range, and a text that is no number counts as slot 1 (SlotFromText).
#pragma once

#include <QSpinBox>

class SlotSpinBox : public QSpinBox {
    Q_OBJECT
public:
    explicit SlotSpinBox(QWidget* parent);

    // The slot the box stands for now.
    [[nodiscard]] int Slot() const;
    // Shows `slot` in the box (the text changes, so textChanged follows).
    void SetText(const QString& text);

signals:
    // Every change of the box's text, typed or set.
    void SlotTextChanged();

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    int valueFromText(const QString& text) const override;
    void fixup(QString& input) const override;
};
