// Records every box instead of showing it.
#pragma once

#include "app/Dialogs.h"

#include <string>
#include <vector>

class RecordingDialogs : public Dialogs {
public:
    struct Shown {
        enum Kind { Message, Warning, Error } kind;
        std::string text;
    };
    // The bytes of each text, so tests read them as they read every other text.
    void Message(const cp1251::Text& text) override {
        shown.push_back({Shown::Message, text.bytes()});
    }
    void Warning(const cp1251::Text& text) override {
        shown.push_back({Shown::Warning, text.bytes()});
    }
    void Error(const cp1251::Text& text) override { shown.push_back({Shown::Error, text.bytes()}); }
    std::vector<Shown> shown;
};
