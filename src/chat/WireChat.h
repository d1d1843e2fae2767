// The chat's panels on the main window: the phrase panel with its editor, palette and
// auto-repeat under the toolbar label "Фразы", and "Save окно чата..." in the menu "Информация".
#pragma once

class ChatLogSaver;
class PhrasesPanel;
class ShellHost;
struct SessionFeature;

struct ChatFeature {
    PhrasesPanel* phrases = nullptr;  // ChatColour(): what every chat request carries
    ChatLogSaver* chatLog = nullptr;
};

ChatFeature WireChat(ShellHost& host, const SessionFeature& session);
