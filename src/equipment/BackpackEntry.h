// One entry of the backpack list: a framed, clickable caption that also keeps the put-on address
// of the item it shows.
#pragma once

#include <QLabel>
#include <string>

class BackpackEntry : public QLabel {
    Q_OBJECT
public:
    static constexpr int kWidth = 150;
    static constexpr int kHeight = 17;

    BackpackEntry(QWidget* parent, const char* objectName, int top);

    // Path and query of the put-on request, without the city base URL. It outlives the caption:
    // clearing the list leaves it until the entry is filled again.
    [[nodiscard]] const std::string& PutOnAddress() const { return m_putOnAddress; }
    void SetPutOnAddress(std::string address) { m_putOnAddress = std::move(address); }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void SetCaptionColour(const QColor& colour);

    std::string m_putOnAddress;
};
