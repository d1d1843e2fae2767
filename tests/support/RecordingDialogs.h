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
    void Message(const std::string& text) override { shown.push_back({Shown::Message, text}); }
    void Warning(const std::string& text) override { shown.push_back({Shown::Warning, text}); }
    void Error(const std::string& text) override { shown.push_back({Shown::Error, text}); }
    std::vector<Shown> shown;
};
