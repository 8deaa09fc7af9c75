/*
 * Messages, balloons and opened paths pile up in public lists in call order, while balloonAt and
 * openedExisted hold only the latest call's value. Nothing here clears them, so a test that reuses
 * one instance also sees the entries of earlier calls.
 */
#pragma once
// A Prompts that answers nothing and records what the code under test asked for.

#include "base/Prompts.h"

#include <QFileInfo>
#include <QStringList>

class RecordingPrompts : public fx::Prompts {
public:
    int message(const QString& title, const QString& text, int, int) override {
        messages << title + QStringLiteral(": ") + text;
        return fx::result::Ok;
    }
    void balloon(const QString& text, QWidget* at) override {
        balloons << text;
        balloonAt = at;
    }
    QString chooseFolder(const QString&, const QString&) override { return {}; }
    QString openFile(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFile(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> inputBox(const QString&, const QString&, const QString&, bool) override {
        return {};
    }
    bool openInDesktop(const QString& path) override {
        opened << path;
        // Taken at the moment of the call, so a file created or deleted later does not change it.
        openedExisted = QFileInfo::exists(path);
        return true;
    }

    QStringList messages, balloons, opened;
    QWidget* balloonAt = nullptr;
    bool openedExisted = false;
};
