// Each feature group builds its panels on the main window and connects them to the toolbar
// labels, menu items and start-up hooks. Called once by TForm1::Start, in this order.
#pragma once

class TForm1;

void WireSession(TForm1& form);    // login and saved logins, mini-map
void WireEquipment(TForm1& form);  // take-off and backpack panels
void WireW2(TForm1& form);         // W2, information pages, contacts and information links
