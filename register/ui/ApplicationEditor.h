#pragma once
// What "&Adauga cerere" and "&Modifica cerere" of the application list open: the add/modify
// window with the writes of the record after it returned saved. Tests give the list a stand-in.

#include <QtGlobal>

#include <memory>
#include <optional>

class QWidget;

namespace fx {

class AppContext;
class TAddCerereF;

class ApplicationEditor {
public:
    virtual ~ApplicationEditor() = default;
    // A new application of the working month: its NRCRT once it is written, nullopt when the
    // clerk gave up.
    virtual std::optional<qint64> add() = 0;
    // Application nrcrt: true once the changes are written.
    virtual bool modify(qint64 nrcrt) = 0;
};

// The program's editor: TAddCerereF, then insertApplication / updateApplication (with the
// questions about the application's documents first).
class AddCerereEditor final : public ApplicationEditor {
public:
    AddCerereEditor(AppContext& ctx, QWidget* parent);
    ~AddCerereEditor() override;

    std::optional<qint64> add() override;
    bool modify(qint64 nrcrt) override;

    TAddCerereF& window() { return *window_; }

private:
    AppContext& ctx_;
    std::unique_ptr<TAddCerereF> window_;
};

} // namespace fx
