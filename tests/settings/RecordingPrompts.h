#pragma once
// A small stand-in for the prompts: answers every question with the next scripted answer and
// records every message shown.

#include "base/Prompts.h"

#include <QList>

struct RecordedMessage {
    QString title;
    QString text;
    int buttons = 0;
    int kind = 0;
    bool operator==(const RecordedMessage&) const = default;
};

class RecordingPrompts : public fx::Prompts {
public:
    QList<RecordedMessage> messages;
    QList<int> answers; // results of the questions, in order; result::Ok when none is left

    int message(const QString& title, const QString& text, int buttons, int kind) override {
        messages.append({title, text, buttons, kind});
        return answers.isEmpty() ? fx::result::Ok : answers.takeFirst();
    }
    void balloon(const QString&, QWidget*) override {}
    QString chooseFolder(const QString&, const QString&) override { return {}; }
    QString openFile(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFile(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> inputBox(const QString&, const QString&, const QString&, bool) override {
        return std::nullopt;
    }
    bool openInDesktop(const QString&) override { return false; }
};
