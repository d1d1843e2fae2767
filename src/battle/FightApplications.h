// The fight applications of the hotkey poll: F1, F2 and F3 post "zayavka.pl" into the frame
// "main" at the levels "fiz", "group" and "haos". A held key posts again only once its previous
// post has left the frame queue (answered, or given up): holding repeats at the rate the game
// answers, and nothing of a key is left queued to go out after it is released.
#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <array>

class Browser;
struct RequestReport;
struct ShellContext;

class FightApplications : public QObject {
    Q_OBJECT
public:
    // A post not reported within this time no longer holds its key back (every wait ends).
    static constexpr int kGiveUpMs = 30000;

    FightApplications(ShellContext& ctx, Browser& gameView, QObject* parent);

    // One tick of the poll with `qtKey` held: a post, unless that key's last one is on its way.
    void KeyHeld(int qtKey);
    [[nodiscard]] bool Waiting(int qtKey) const;

private:
    struct Gate {
        bool waiting = false;
        unsigned serial = 0;  // of the post waited for; a later report of an older one is stale
        QElapsedTimer since;
    };
    void Reported(int slot, unsigned serial);

    ShellContext& m_ctx;
    Browser& m_gameView;
    std::array<Gate, 3> m_gates{};
};
