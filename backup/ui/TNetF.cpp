/*
 * Lets the clerk log in to an account on a server and send, list, fetch and delete saves of the
 * data set there. Login and the e-mail code lead to the account panels, from which a save is sent
 * or the list opened. Each step hands an operation to the shared RemoteCopy, checks its outcome,
 * passes the reply to readReply() and picks the next panels with setPanels(). The login fields
 * keep their text while hidden, because account() reads the credentials from them for later
 * operations. prepare() must run before each showing, as it drops the previous RemoteCopy and
 * resets what the last session left in the widgets.
 */
#include "backup/ui/TNetF.h"

#include "app/widgets/EnterMovesOn.h"
#include "app/widgets/GuardedAction.h"
#include "app/widgets/LetterCaseValidator.h"
#include "backup/DataSetSave.h"
#include "backup/ui/TEditPassF.h"
#include "base/Progress.h"
#include "base/TextTools.h"
#include "context/AppContext.h"
#include "register/InputChecks.h"

#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace fx {

namespace {
const QString kTransmit = QStringLiteral("Transmitere date");
constexpr int kWidth = 470;
// heights of the panels, in the order of the panel code
constexpr int kHeights[] = {150, 96, 118, 56, 250};
// Kept apart from kHeights because this panel has no digit in the panel code: setPanels() adds its
// height only while the panel is shown.
constexpr int kProgressHeight = 52;

// The fixed height is what lets setPanels() work out the window's height by adding constants. A
// panel that could grow or shrink would no longer match that sum.
QFrame* panel(QWidget* parent, const char* name, int height) {
    auto* f = new QFrame(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setFrameShape(QFrame::StyledPanel);
    f->setFixedHeight(height);
    return f;
}
QLabel* bold(QLabel* l) {
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}
QPushButton* pushButton(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    // A QDialog makes its push buttons auto-default, so Enter in a field could click one. With
    // this off, Enter is left to the handling installed at the end of the constructor.
    b->setAutoDefault(false);
    return b;
}
} // namespace

// The progress panel at the window's bottom: shown while an exchange runs.
class TNetF::ProgressPanel final : public Progress {
public:
    explicit ProgressPanel(TNetF& w) : w_(w) {}
    // Shows the panel and enlarges the window only if the panel is not yet up, so a second begin()
    // during one exchange changes the text and bar without moving the window. isVisibleTo() also
    // gives the right answer while the window itself is not on the screen. The maximum is kept at
    // 1 or more, because a QProgressBar with both ends at 0 turns into a busy indicator.
    void begin(const QString& text, int maximum) override {
        w_.stareL_->setText(text);
        w_.bar_->setMaximum(qMax(1, maximum));
        w_.bar_->setValue(0);
        if (!w_.progresP_->isVisibleTo(&w_)) {
            w_.progresP_->show();
            w_.setPanels(w_.panels_);
        }
    }
    void setText(const QString& text) override { w_.stareL_->setText(text); }
    void setMaximum(int maximum) override { w_.bar_->setMaximum(qMax(1, maximum)); }
    // The position is held between 0 and the maximum: with a maximum of 100, 130 becomes 100.
    // step() goes through here too, so extra steps leave a full bar full.
    void setPosition(int position) override { w_.bar_->setValue(qBound(0, position, w_.bar_->maximum())); }
    void step() override { setPosition(w_.bar_->value() + 1); }
    // The panel must be hidden before setPanels(), which reads its visibility for the height. With
    // the panels 00110 the window then goes from 256 back to 204 pixels.
    void end() override {
        w_.progresP_->hide();
        w_.setPanels(w_.panels_);
    }

private:
    TNetF& w_;
};

// Builds all panels once; afterwards they are only shown or hidden. The order at the end matters:
// the progress panel is hidden before setPanels() measures, and ProgressPanel is made before
// copy() can be called, since copy() dereferences it. No RemoteCopy is made here.
TNetF::TNetF(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("TNetF"));
    setWindowTitle(QStringLiteral("Copie / Recupereaza date la Distanta"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    auto* column = new QVBoxLayout(this);
    // The top and bottom margins of 15 are the 30 pixels setPanels() starts from, and the spacing
    // of 0 adds nothing between panels. Change these and that sum together.
    column->setContentsMargins(8, 15, 8, 15);
    column->setSpacing(0);

    loginP_ = panel(this, "LoginP", kHeights[0]);
    {
        auto* g = new QGridLayout(loginP_);
        g->addWidget(bold(new QLabel(QStringLiteral("Contul dvs.:"), loginP_)), 0, 0, 1, 3);
        g->addWidget(new QLabel(QStringLiteral("E-mail"), loginP_), 1, 0);
        email_ = new QLineEdit(loginP_);
        email_->setObjectName(QStringLiteral("Email"));
        email_->setMaxLength(100);
        g->addWidget(email_, 1, 1, 1, 2);
        g->addWidget(new QLabel(QStringLiteral("Parola"), loginP_), 2, 0);
        pass_ = new QLineEdit(loginP_);
        pass_->setObjectName(QStringLiteral("Pass"));
        pass_->setMaxLength(40);
        pass_->setEchoMode(QLineEdit::Password);
        LetterCaseValidator::install(pass_, LetterCaseValidator::Upper);
        g->addWidget(pass_, 2, 1, 1, 2);
        memoCheck_ = new QCheckBox(QStringLiteral("Memoreaza-mi datele"), loginP_);
        memoCheck_->setObjectName(QStringLiteral("MemoCheck"));
        g->addWidget(memoCheck_, 3, 1);
        loginB_ = pushButton(loginP_, "LoginB", QStringLiteral("Conectare la cont"));
        g->addWidget(loginB_, 3, 2);
        sendPassB_ = pushButton(loginP_, "SendPassB", QStringLiteral("Trimte-mi parola pe email !"));
        g->addWidget(sendPassB_, 4, 1, 1, 2);
        sendPassB_->hide();
    }
    codP_ = panel(this, "CodP", kHeights[1]);
    {
        auto* g = new QGridLayout(codP_);
        g->addWidget(bold(new QLabel(QStringLiteral("V-am trimis pe E-mail un cod de verificare!"), codP_)),
                     0, 0, 1, 2);
        g->addWidget(new QLabel(QStringLiteral("Cod de verificare primit pe e-mail"), codP_), 1, 0);
        codConf_ = new QLineEdit(codP_);
        codConf_->setObjectName(QStringLiteral("CodConf"));
        codConf_->setMaxLength(8);
        // The pattern also accepts an empty field, which CheckCodBClick() turns into the number 0.
        codConf_->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), codConf_));
        g->addWidget(codConf_, 1, 1);
        checkCodB_ = pushButton(codP_, "CheckCodB", QStringLiteral("Verifica Codul din e-mail"));
        g->addWidget(checkCodB_, 2, 1);
    }
    contP_ = panel(this, "ContP", kHeights[2]);
    {
        auto* g = new QGridLayout(contP_);
        g->addWidget(bold(new QLabel(QStringLiteral("Contul dvs."), contP_)), 0, 0, 1, 2);
        g->addWidget(new QLabel(QStringLiteral("E-mail"), contP_), 1, 0);
        emailL_ = bold(new QLabel(contP_));
        emailL_->setObjectName(QStringLiteral("EmailL"));
        g->addWidget(emailL_, 1, 1);
        g->addWidget(new QLabel(QStringLiteral("Parola"), contP_), 2, 0);
        auto* passL = bold(new QLabel(QStringLiteral("XXXXXXX"), contP_));
        passL->setObjectName(QStringLiteral("PassL"));
        g->addWidget(passL, 2, 1);
        g->addWidget(new QLabel(QStringLiteral("Data crearii"), contP_), 3, 0);
        dataL_ = bold(new QLabel(contP_));
        dataL_->setObjectName(QStringLiteral("DataL"));
        g->addWidget(dataL_, 3, 1);
        passChangeB_ = pushButton(contP_, "PassChangeB", QStringLiteral("Schimba Parola"));
        g->addWidget(passChangeB_, 2, 2);
        g->setColumnStretch(1, 1);
    }
    actiuniP_ = panel(this, "ActiuniP", kHeights[3]);
    {
        auto* h = new QHBoxLayout(actiuniP_);
        saveBut_ = pushButton(actiuniP_, "SaveBut", QStringLiteral("Salveaza o copie a datelor"));
        loadBut_ = pushButton(actiuniP_, "LoadBut", QStringLiteral("Incarca o salvare anterioara"));
        h->addWidget(saveBut_);
        h->addWidget(loadBut_);
    }
    listaP_ = panel(this, "ListaP", kHeights[4]);
    {
        auto* v = new QVBoxLayout(listaP_);
        model_ = new QStandardItemModel(0, 3, this);
        model_->setHorizontalHeaderLabels(
            {QStringLiteral("Data"), QStringLiteral("Ora"), QStringLiteral("Observatii")});
        grid_ = new QTableView(listaP_);
        grid_->setObjectName(QStringLiteral("DBGrid1"));
        grid_->setModel(model_);
        grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid_->setSelectionMode(QAbstractItemView::SingleSelection);
        grid_->verticalHeader()->hide();
        grid_->horizontalHeader()->setStretchLastSection(true);
        grid_->setColumnWidth(0, 90);
        grid_->setColumnWidth(1, 70);
        v->addWidget(grid_);
        auto* h = new QHBoxLayout;
        loadSB_ = pushButton(listaP_, "LoadSB", QStringLiteral("Incarca datele in program"));
        delSB_ = pushButton(listaP_, "DelSB", QStringLiteral("Sterge salvarea"));
        backBut_ = pushButton(listaP_, "BackBut", QStringLiteral("Inapoi"));
        h->addWidget(loadSB_);
        h->addWidget(delSB_);
        h->addStretch();
        h->addWidget(backBut_);
        v->addLayout(h);
    }
    progresP_ = panel(this, "ProgresP", kProgressHeight);
    {
        auto* v = new QVBoxLayout(progresP_);
        stareL_ = new QLabel(progresP_);
        stareL_->setObjectName(QStringLiteral("StareL"));
        bar_ = new QProgressBar(progresP_);
        bar_->setObjectName(QStringLiteral("Bar"));
        bar_->setTextVisible(false);
        bar_->setFixedHeight(14);
        v->addWidget(stareL_);
        v->addWidget(bar_);
    }
    for (QFrame* f : {loginP_, codP_, contP_, actiuniP_, listaP_, progresP_})
        column->addWidget(f);
    // A new child widget counts as visible in its parent until hidden, so without this the first
    // setPanels() would add 52 pixels for an empty progress panel.
    progresP_->hide();

    progress_ = std::make_unique<ProgressPanel>(*this);
    editPass_ = std::make_unique<TEditPassF>(ctx_, this);
    new EnterMovesOn(this, {email_, pass_, memoCheck_, codConf_});

    connect(loginB_, &QPushButton::clicked, this, &TNetF::LoginBClick);
    connect(sendPassB_, &QPushButton::clicked, this, &TNetF::SendPassBClick);
    connect(checkCodB_, &QPushButton::clicked, this, &TNetF::CheckCodBClick);
    connect(passChangeB_, &QPushButton::clicked, this, &TNetF::PassChangeBClick);
    connect(saveBut_, &QPushButton::clicked, this, &TNetF::SaveButClick);
    connect(loadBut_, &QPushButton::clicked, this, &TNetF::LoadButClick);
    connect(loadSB_, &QPushButton::clicked, this, &TNetF::LoadSBClick);
    connect(delSB_, &QPushButton::clicked, this, &TNetF::DelSBClick);
    connect(backBut_, &QPushButton::clicked, this, &TNetF::BackButClick);
    setPanels(QStringLiteral("10000"));
}

// Defined here, where ProgressPanel and TEditPassF are complete types; the header only declares
// them, and unique_ptr needs the full type to delete its object.
TNetF::~TNetF() = default;

// Position i of the code stands for panel i of the order array; a missing or different character
// hides the panel. For example, 00101 shows the account and the list: 30 + 118 + 250 = 398 pixels.
// The code is kept in panels_ so that ProgressPanel can call this again with the same panels when
// only the progress panel changes.
void TNetF::setPanels(const QString& code) {
    panels_ = code;
    const QFrame* order[] = {loginP_, codP_, contP_, actiuniP_, listaP_};
    int height = 30;
    for (int i = 0; i < 5; ++i) {
        const bool on = i < code.size() && code.at(i) == QLatin1Char('1');
        const_cast<QFrame*>(order[i])->setVisible(on);
        if (on) height += kHeights[i];
    }
    if (progresP_->isVisibleTo(this)) height += kProgressHeight;
    setFixedSize(kWidth, height);
    if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - QPoint(kWidth / 2, height / 2));
}

void TNetF::showTransferForPicture(const QString& text, int percent) {
    // A maximum of 100 makes the position a percentage.
    progress_->begin(text, 100);
    progress_->setPosition(percent);
}

void TNetF::hideTransferForPicture() {
    progress_->end();
}

// The window is made at the program's start, before the data folder and its settings are known:
// its remote copy is made at each opening, with the network settings then in force.
RemoteCopy& TNetF::copy() {
    // Later calls until the next prepare() get the same object. The list depends on this:
    // openList() and DelSBClick() work on the saves held by the object that listSaves() was called
    // on.
    if (!copy_) copy_ = std::make_unique<RemoteCopy>(ctx_, *progress_);
    return *copy_;
}

// Brings the window back to its opening state whatever the last session left. The check button is
// shown again because LoginBClick() reads its hidden state as the answer to whether a code is
// needed. The progress panel is hidden before setPanels(), since sendSave() ends by showing it.
// The panels are enabled again because handlers disable them during an exchange.
void TNetF::prepare(const QString& fileToSend) {
    fileToSend_ = fileToSend;
    copy_.reset();
    sendPassB_->hide();
    checkCodB_->show();
    progresP_->hide();
    setPanels(QStringLiteral("10000"));
    const std::optional<RemoteAccount> remembered = rememberedCredentials(ctx_.files);
    memoCheck_->setChecked(remembered.has_value());
    email_->setText(remembered ? remembered->email : QString());
    pass_->setText(remembered ? remembered->password : QString());
    for (QWidget* w : {loginP_, codP_, contP_, actiuniP_, listaP_})
        w->setEnabled(true);
    email_->setFocus();
}

void TNetF::execute(const QString& fileToSend) {
    prepare(fileToSend);
    exec();
    // exec() returns only when the window has closed, so the rows and ids are cleared here however
    // it was closed.
    closeList();
}

void TNetF::reject() {
    // Tests copy_ directly, because copy() would create an object just to stop it.
    if (copy_) copy_->stop();
    QDialog::reject();
}

RemoteAccount TNetF::account() const {
    return {email_->text(), pass_->text()};
}

// Applies only what the reply contains: an absent codeNeeded or created leaves the button or the
// date as it was. A refused login returns early, so the code button and the date keep their state.
void TNetF::readReply(const Reply& reply) {
    for (const QString& m : reply.serverMessages)
        ctx_.ask().info(QStringLiteral("Mesaj de la Server"), QStringLiteral("\r") + m);
    if (reply.loginRefused) {
        sendPassB_->show();
        return;
    }
    if (reply.codeNeeded) checkCodB_->setVisible(*reply.codeNeeded);
    if (reply.created) dataL_->setText(*reply.created);
}

void TNetF::transmissionFailed(const QString& reason) {
    ctx_.ask().error(kTransmit, QStringLiteral("\r") + reason);
}

void TNetF::LoginBClick() {
    // The cleaned text is written back to the field, so the check, the stored credentials and
    // account() all use the same address.
    email_->setText(cleanText(email_->text()));
    if (!isEmailAddress(email_->text())) {
        ctx_.ask().balloon(QStringLiteral("Email incorect!!"), email_);
        return;
    }
    pass_->setText(cleanText(pass_->text()));
    if (pass_->text().isEmpty()) {
        ctx_.ask().balloon(QStringLiteral("Lipseste parola!!"), pass_);
        return;
    }
    storeCredentials(ctx_.files, memoCheck_->isChecked(), account());
    loginP_->setEnabled(false);
    const RemoteOutcome o = copy().login(account());
    if (!o.ok) {
        transmissionFailed(o.reason);
        loginP_->setEnabled(true);
        return;
    }
    codConf_->setText(QStringLiteral("0"));
    // Must come before readReply(), which shows this button again when the login is refused.
    sendPassB_->hide();
    readReply(o.reply);
    loginP_->setEnabled(true);
    if (o.reply.loginRefused) {
        ctx_.ask().error(QStringLiteral("Conectare la server"), QStringLiteral("\rParola este incorecta!"));
        return;
    }
    emailL_->setText(email_->text());
    // isHidden() asks for the button's own state. isVisible() would be false here in either case,
    // because the code panel around it is not shown yet.
    if (!checkCodB_->isHidden()) {
        setPanels(QStringLiteral("01100"));
        return;
    }
    setPanels(QStringLiteral("00110"));
    if (!fileToSend_.isEmpty()) sendSave();
}

void TNetF::CheckCodBClick() {
    // Seven characters or more are refused without asking the server. Shorter text is sent as a
    // number, so 0123 goes out as 123.
    if (codConf_->text().size() >= 7) {
        ctx_.ask().balloon(QStringLiteral("Cod incorect!"), codConf_);
        return;
    }
    codP_->setEnabled(false);
    const RemoteOutcome o = copy().checkCode(account(), codConf_->text().toLongLong());
    if (!o.ok) {
        transmissionFailed(o.reason);
    } else {
        readReply(o.reply);
        // A reply saying that no code is needed any more makes readReply() hide the button, and
        // that is the sign of an accepted code. If the button is still there, the panels stay and
        // the clerk can try again.
        if (!checkCodB_->isHidden())
            ctx_.ask().error(QStringLiteral("Verificare Cod"),
                             QStringLiteral("\rCodul introdus este incorect!"));
        else
            setPanels(QStringLiteral("00110"));
    }
    codP_->setEnabled(true);
}

void TNetF::SaveButClick() {
    sendSave();
}

// Puts a save at the path given by sendFile() and sends it. The save is a copy of the pending file
// when there is one, otherwise a fresh save of the data folder with the clerk's remark. Every
// early return after the panels are disabled must call enable() first.
void TNetF::sendSave() {
    const QString srv = copy().sendFile();
    auto notSent = [this] {
        ctx_.ask().error(QStringLiteral("Salvare pe server"), QStringLiteral("\rSalvarea nu s-a facut!"));
    };
    // QFile::copy() does not overwrite, so a file left at this path would make the copy below
    // fail.
    if (QFile::exists(srv) && !QFile::remove(srv)) return notSent();
    QString remark;
    actiuniP_->setEnabled(false);
    contP_->setEnabled(false);
    auto enable = [this] {
        actiuniP_->setEnabled(true);
        contP_->setEnabled(true);
    };
    if (!fileToSend_.isEmpty()) {
        remark = RemoteCopy::kExitRemark;
        if (!QFile::copy(fileToSend_, srv)) {
            enable();
            return notSent();
        }
    } else {
        const std::optional<QString> typed = ctx_.ask().inputBox(QStringLiteral("Transmitere salvare"),
                                                                 QStringLiteral("Observatii"), QString());
        // A cancelled box and an empty remark are treated alike: the save still goes out, with
        // three asterisks as its remark. Longer remarks are cut to 120 characters.
        remark = cleanText(typed.value_or(QString()));
        if (remark.isEmpty()) remark = QStringLiteral("***");
        remark = remark.left(120);
        // Starts as false, so a save that ends early inside the guarded call counts as not made.
        bool saved = false;
        runGuarded(ctx_.ask(), [&] {
            saved = saveDataSet(ctx_.folders.data, ctx_.folders.scratchRoot, srv, *progress_).written();
        });
        if (!saved) {
            enable();
            return notSent();
        }
    }
    const RemoteOutcome o = copy().sendSave(account(), remark, srv);
    enable();
    if (!o.ok) {
        transmissionFailed(o.reason);
        return notSent();
    }
    readReply(o.reply);
    progress_->begin(QStringLiteral("Terminat."), 1);
    progress_->setPosition(1);
    // With a pending file the window has done its work and closes itself; otherwise it stays open
    // for further operations.
    if (!fileToSend_.isEmpty()) {
        accept();
        return;
    }
    QFile::remove(srv);
}

void TNetF::LoadButClick() {
    setEnabled(false);
    const RemoteOutcome o = copy().listSaves(account());
    if (!o.ok) {
        transmissionFailed(o.reason);
        setEnabled(true);
        return;
    }
    readReply(o.reply);
    setEnabled(true);
    setPanels(QStringLiteral("00101"));
    openList();
}

// Fills the grid and ids_ in one pass, so row n of the grid belongs to ids_[n]. DelSBClick() and
// LoadSBClick() rely on this, so sorting the rows without reordering ids_ would make them act on
// another save. With no saves, both buttons are disabled.
void TNetF::openList() {
    model_->removeRows(0, model_->rowCount());
    ids_.clear();
    for (const RemoteSave& s : copy().saves()) {
        model_->appendRow(
            {new QStandardItem(s.dateText()), new QStandardItem(s.timeText()), new QStandardItem(s.obs)});
        ids_ << s.id;
    }
    const bool any = !ids_.isEmpty();
    loadSB_->setEnabled(any);
    delSB_->setEnabled(any);
    if (any) grid_->selectRow(0);
}

void TNetF::closeList() {
    model_->removeRows(0, model_->rowCount());
    ids_.clear();
}

void TNetF::DelSBClick() {
    const int row = grid_->currentIndex().isValid() ? grid_->currentIndex().row() : -1;
    if (row < 0 || row >= ids_.size()) return;
    if (!ctx_.ask().ask(QStringLiteral("Stergere Salvare"),
                        QStringLiteral("\rDoriti sa stergeti salvarea selectata?"), kind::Warning))
        return;
    // Copied out before the exchange, because openList() clears and refills ids_ further down.
    const qint64 id = ids_[row];
    setEnabled(false);
    const RemoteOutcome o = copy().deleteSave(account(), id);
    if (!o.ok) {
        transmissionFailed(o.reason);
        setEnabled(true);
        return;
    }
    readReply(o.reply);
    // Takes the save out of the local list, so openList() can rebuild the grid without asking the
    // server for the list again.
    copy().forgetSave(id);
    openList();
    // Replaces the first-row selection made by openList(): after one of four saves is deleted,
    // three remain and row 2, the last, is selected.
    if (!ids_.isEmpty()) grid_->selectRow(int(ids_.size()) - 1);
    setEnabled(true);
}

// Asks first, then fetches the save and goes back to the account panels before the restore starts.
// A failed fetch leaves the list open for another try. A failed restore leaves the window open on
// the account panels.
void TNetF::LoadSBClick() {
    const int row = grid_->currentIndex().isValid() ? grid_->currentIndex().row() : -1;
    if (row < 0 || row >= ids_.size()) return;
    if (!ctx_.ask().ask(QStringLiteral("Incarcare date"),
                        QStringLiteral("\rDoriti sa inlocuim datele cu cele din Salvarea selectata?"),
                        kind::Warning))
        return;
    const qint64 id = ids_[row];
    setEnabled(false);
    const RemoteOutcome o = copy().fetchSave(account(), id);
    if (!o.ok) {
        transmissionFailed(o.reason);
        setEnabled(true);
        return;
    }
    readReply(o.reply);
    closeList();
    setEnabled(true);
    QFile::remove(copy().listFile());
    setPanels(QStringLiteral("00110"));
    // The data set is left alone when the reply brought no file or when setRestore() was never
    // given a function.
    if (o.attachedFile.isEmpty() || !restore_) return;
    if (restore_(o.attachedFile)) {
        // The dialog is closed before the program is told to end, because this handler still runs
        // inside the dialog's own exec() loop.
        accept();
        if (endProgram_) endProgram_();
    }
}

void TNetF::BackButClick() {
    closeList();
    QFile::remove(copy().listFile());
    setPanels(QStringLiteral("00110"));
}

void TNetF::SendPassBClick() {
    // One request for each refused login: the button comes back only when readReply() sees another
    // refusal.
    sendPassB_->hide();
    codP_->setEnabled(false);
    const RemoteOutcome o = copy().emailPassword(account());
    if (o.ok)
        readReply(o.reply);
    else
        transmissionFailed(o.reason);
    codP_->setEnabled(true);
}

void TNetF::PassChangeBClick() {
    const std::optional<QString> fresh = editPass_->ask();
    if (!fresh) return;
    passChangeB_->setEnabled(false);
    // account() must still give the old password here, so the field takes the new one only after
    // the server has accepted it. On failure the field, and with it later operations, keeps the
    // old password.
    const RemoteOutcome o = copy().setPassword(account(), *fresh);
    if (o.ok) {
        readReply(o.reply);
        // the account's password is the new one from now on
        pass_->setText(*fresh);
        // Without this the remembered password would be the old one at the next opening.
        if (memoCheck_->isChecked()) storeCredentials(ctx_.files, true, account());
    } else {
        transmissionFailed(o.reason);
    }
    passChangeB_->setEnabled(true);
}

} // namespace fx
