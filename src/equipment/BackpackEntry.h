// One entry of the backpack list: a framed, clickable caption that also keeps the put-on address
// of the item it shows.
#pragma once

#include "app/ClickLabel.h"

#include <string>

class BackpackEntry : public ClickLabel {
    Q_OBJECT
public:
    static constexpr int kWidth = 150;
    static constexpr int kHeight = 17;

    BackpackEntry(QWidget* parent, const char* objectName, int top);

    // Path and query of the put-on request, without the city base URL. It outlives the caption:
    // clearing the list leaves it until the entry is filled again.
    [[nodiscard]] const std::string& PutOnAddress() const { return m_putOnAddress; }
    void SetPutOnAddress(std::string address) { m_putOnAddress = std::move(address); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string m_putOnAddress;
};
