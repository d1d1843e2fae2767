// The equipment panels on the main window: take-off and the backpack.
#pragma once

class BackpackPanel;
class ShellHost;
class TakeOffPanel;

struct EquipmentFeature {
    BackpackPanel* backpack = nullptr;
    TakeOffPanel* takeOff = nullptr;
};

EquipmentFeature WireEquipment(ShellHost& host);
