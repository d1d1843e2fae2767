// The chat's panels on the main window: the phrase panel with its editor, palette and
// auto-repeat under the toolbar label "Фразы", "Save окно чата..." and "Журнал чата" (the chat
// archive's window) in the menu "Информация", the archive and the private-message alerts.
#pragma once

class ChatArchiveKeeper;
class ChatArchiveWindow;
class ChatLogSaver;
class PhrasesPanel;
class PrivateAlerts;
class ShellHost;
struct SessionFeature;

struct ChatFeature {
    PhrasesPanel* phrases = nullptr;  // ChatColour(): what every chat request carries
    ChatLogSaver* chatLog = nullptr;
    ChatArchiveKeeper* archive = nullptr;  // reads the game view's chat frame
    ChatArchiveWindow* archiveWindow = nullptr;
    PrivateAlerts* alerts = nullptr;
};

ChatFeature WireChat(ShellHost& host, const SessionFeature& session);
