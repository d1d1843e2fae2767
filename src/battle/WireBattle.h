// The battle tools on the main window: the private-in-battle panel under "Приват в бою" and the
// fight applications on F1, F2 and F3 of the hotkey poll.
#pragma once

class BattlePanel;
class ShellHost;
struct ChatFeature;
struct SessionFeature;

struct BattleFeature {
    BattlePanel* panel = nullptr;
};

// `session` gives the login the lookup asks about, `chat` the chat colour.
BattleFeature WireBattle(ShellHost& host, const SessionFeature& session, const ChatFeature& chat);
