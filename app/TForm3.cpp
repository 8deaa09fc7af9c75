/*
 * Builds the main window and routes its buttons, menu items and keys to the work behind them. Work
 * plugged in from outside is kept in a table by name: run() looks the name up and calls the
 * handler, or tells the clerk that the function is not available. cereri() puts a settings check
 * in front of that call, and administrare() goes through the login first. The lock state, the
 * settings and the working month live in the shared AppContext, and the controls only mirror them.
 * showModal() holds its caller in a local event loop until closeEvent() ends it, so the exit saves
 * start after the window has closed.
 */
#include "app/TForm3.h"

#include "base/Error.h"

#include "app/TForm4.h"
#include "app/widgets/PictureButton.h"
#include "app/widgets/TCNPEdit.h"
#include "context/AppContext.h"
#include "context/Login.h"
#include "platform/Platform.h"
#include "store/ProgramConstants.h"
#include "store/ProgramFolders.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QVBoxLayout>

#include <exception>

namespace fx {

namespace {

// The name is the stem of the picture: "cereri" loads cereri-32.png and cereri-64.png. With both
// sizes in one icon, Qt picks the one that suits the size it has to draw.
QIcon picture(const QString& name) {
    QIcon icon;
    icon.addFile(QStringLiteral(":/ICONS/%1-32.png").arg(name));
    icon.addFile(QStringLiteral(":/ICONS/%1-64.png").arg(name));
    return icon;
}

// The law documents of the menu "Liste/ Formulare": the resource type of each (name LEGE).
struct LawDocument {
    // Becomes the objectName of the menu action.
    const char* item;
    // The menu text, and also the title of the error message when the document can't be opened.
    const char* caption;
    const char* type;
};
// The order counts: showPdf() takes the position in this table, starting from 1, so moving an
// entry changes the number that opens it.
constexpr LawDocument kLawDocuments[] = {
    {"SM1", "Legea 226 / 2021", "L226"},
    {"SM2", "H.G.1073/2021 - Norme", "HG1073"},
    {"SM3", "Anexa 26 - Cerere", "CEREREPDF"},
};

} // namespace

// The context is kept by reference and must outlive the window, since even the destructor writes
// to it. The buttons and menus have to be built before the lock state and the settings are applied
// to them at the end.
TForm3::TForm3(AppContext& ctx, QWidget* parent) : QMainWindow(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("TForm3"));
    setWindowTitle(program::kDisplayName);
    // a single border with the minimise and close boxes
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowIcon(QIcon(QStringLiteral(":/ICONS/fornixa-64.png")));

    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("Strip"));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(2, 2, 12, 2);
    row->setSpacing(2);

    mBut1_ = makeButton(QStringLiteral("MBut1"), QStringLiteral("Perioada"),
                        QStringLiteral("Evidenta cereri."), QStringLiteral("perioada"));
    mBut2_ = makeButton(QStringLiteral("MBut2"), QStringLiteral("Cereri"),
                        QStringLiteral("Gospodariile care beneficiaza de ajutor si datele lor."),
                        QStringLiteral("cereri"));
    mBut3_ = makeButton(QStringLiteral("MBut3"), QStringLiteral("Liste/ Formulare"),
                        QStringLiteral("Liste si formulare."), QStringLiteral("liste"));
    mBut4_ = makeButton(QStringLiteral("MBut4"), QStringLiteral("Utilitare"),
                        QStringLiteral("Operatii cu datele. Sugestii. Explicatii. Legislatie."),
                        QStringLiteral("utilitare"));
    mButAdm_ = makeButton(QStringLiteral("MButAdm"), QStringLiteral("Administrare"),
                          QStringLiteral("Administrare program."), QStringLiteral("administrare"));
    exitB_ = makeButton(QStringLiteral("ExitB"), QStringLiteral("Iesire"),
                        QStringLiteral("Inchide programul."), QStringLiteral("iesire"));
    // Adding a button to the row moves it from the window, its first parent, into the strip. A
    // hidden button takes no room in the layout, so the locked strip closes up to the buttons that
    // still show.
    for (PictureButton* b : {mBut1_, mBut2_, mBut3_, mBut4_, mButAdm_, exitB_})
        row->addWidget(b);
    row->addStretch(1);

    auto* monthBox = new QVBoxLayout;
    monthBox->setSpacing(0);
    auto* monthLabel = new QLabel(QStringLiteral("Luna in lucru"), strip);
    monthLabel->setObjectName(QStringLiteral("Label1"));
    monthLabel->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    lunaLucru_ = new QLabel(strip);
    lunaLucru_->setObjectName(QStringLiteral("LunaLucru"));
    QFont big = lunaLucru_->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 2.0);
    lunaLucru_->setFont(big);
    lunaLucru_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Room for eight characters in the doubled bold font is reserved, so the column doesn't change
    // its width with shorter texts.
    lunaLucru_->setMinimumWidth(QFontMetrics(big).horizontalAdvance(QStringLiteral("00.00000")));
    lunaLucru_->setStyleSheet(QStringLiteral("color: #1e50a0;"));
    monthBox->addStretch(1);
    monthBox->addWidget(monthLabel);
    monthBox->addWidget(lunaLucru_);
    monthBox->addStretch(1);
    row->addLayout(monthBox);

    cnp1_ = new TCNPEdit(strip);
    cnp1_->setObjectName(QStringLiteral("CNP1"));
    // Hidden explicitly, because a child that was not hidden would appear together with the strip.
    // It is in no layout.
    cnp1_->hide();
    setCentralWidget(strip);

    auto* bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(false);
    panel1_ = new QLabel(QStringLiteral("ESC - Iesire din program"), bar);
    panel1_->setObjectName(QStringLiteral("Panel1"));
    // 130 pixels hold the text in the font it was measured for; a wider font widens the panel
    panel1_->setFixedWidth(
        qMax(kFirstPanelWidth, panel1_->fontMetrics().horizontalAdvance(panel1_->text()) + 12));
    panel2_ = new QLabel(bar);
    panel2_->setObjectName(QStringLiteral("Panel2"));
    for (QLabel* panel : {panel1_, panel2_}) {
        panel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        panel->setContentsMargins(4, 0, 4, 0);
    }
    bar->addWidget(panel1_);
    // The stretch of 1 gives the second panel all the width that the first, fixed one leaves.
    bar->addWidget(panel2_, 1);
    setStatusBar(bar);

    buildMenus();

    connect(mBut1_, &QAbstractButton::clicked, this,
            [this] { run(QStringLiteral("MBut1"), mBut1_->text()); });
    // Unlike "Perioada", this button doesn't go to run() directly: cereri() checks the settings
    // first.
    connect(mBut2_, &QAbstractButton::clicked, this, &TForm3::cereri);
    connect(mBut3_, &QAbstractButton::clicked, this, [this] { popUnder(popupMenu1_, mBut3_); });
    connect(mBut4_, &QAbstractButton::clicked, this, [this] { popUnder(popupMenu2_, mBut4_); });
    connect(mButAdm_, &QAbstractButton::clicked, this, &TForm3::administrare);
    // The button, Esc and F12 all end in closeEvent(), so the exit questions are the same for each
    // of them.
    connect(exitB_, &QAbstractButton::clicked, this, &QWidget::close);

    // the window sees these keys before its controls
    auto key = [this](QKeySequence seq, std::function<void()> act) {
        auto* s = new QShortcut(seq, this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, std::move(act));
    };
    key(Qt::Key_Escape, [this] { close(); });
    key(Qt::Key_F12, [this] { close(); });
    key(Qt::Key_F1, [this] {
        // While the program is locked the button is hidden and the key does nothing. isHidden()
        // tells whether the button itself was hidden, whatever the state of its parents. Clicking
        // the button keeps key and mouse on one path.
        if (!mBut1_->isHidden()) mBut1_->click();
    });
    key(Qt::Key_F2, [this] {
        if (!mBut2_->isHidden()) mBut2_->click();
    });

    // There is one such callback in the context, so this assignment replaces an earlier one. It
    // captures the window, which is why the destructor clears it.
    ctx_.onWorkingMonthChanged = [this](const QString& month) { lunaLucru_->setText(month); };
    // The callback reports only later changes, so the month already in the context is shown here.
    lunaLucru_->setText(ctx_.workingMonth());
    setStatusText(QStringLiteral("Lucru local."));
    updateLockState();
    refreshFromSettings();
    // Only the height is settled here; the width depends on the screen and is set by fitToScreen()
    // when the window is shown.
    setFixedHeight(kClientHeight);
}

// The context may live on after the window. Without this, a later change of the month would write
// to a label that no longer exists.
TForm3::~TForm3() {
    ctx_.onWorkingMonthChanged = nullptr;
}

PictureButton* TForm3::makeButton(const QString& name, const QString& caption, const QString& hint,
                                  const QString& pictureName) {
    auto* b = new PictureButton(caption, picture(pictureName), this);
    b->setObjectName(name);
    // the captions were measured for a narrower font than the desktop's: a little smaller here
    QFont f = b->font();
    // A 10 point font becomes 9 points.
    f.setPointSizeF(f.pointSizeF() * 0.9);
    b->setFont(f);
    b->setToolTip(hint);
    b->setToolTipDuration(5000);
    return b;
}

// The name is both the objectName and the key in the handler table. The table is searched when the
// item is triggered, so a handler may be set long after the menu was built. Name and caption are
// captured by value because the references end with this call.
QAction* TForm3::addItem(QMenu* menu, const QString& name, const QString& caption) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, [this, name, caption] { run(name, caption); });
    return a;
}

void TForm3::buildMenus() {
    popupMenu1_ = new QMenu(this);
    popupMenu1_->setObjectName(QStringLiteral("PopupMenu1"));
    addItem(popupMenu1_, QStringLiteral("Directiamuncii1"), QStringLiteral("Raport AJPIS"));
    // Kept in a field because the county in the settings decides whether it shows.
    bacauItem_ =
        addItem(popupMenu1_, QStringLiteral("RaportAJPISBACAU1"), QStringLiteral("Raport AJPIS - BACAU"));
    addItem(popupMenu1_, QStringLiteral("ExportDateANPISXML1"), QStringLiteral("Export Date ANPIS - XML"));
    QMenu* suppliers = popupMenu1_->addMenu(QStringLiteral("Raport Furnizori"));
    suppliers->setObjectName(QStringLiteral("RaportFurnizori1Menu"));
    // The entry in the parent menu carries the plain name, and the sub-menu itself the name with
    // "Menu" added, so a search by objectName can tell them apart.
    suppliers->menuAction()->setObjectName(QStringLiteral("RaportFurnizori1"));
    addItem(suppliers, QStringLiteral("RapFurnAJPISB"), QStringLiteral("Format AJPIS"));
    addItem(suppliers, QStringLiteral("FormatEOnGazTgMures1"), QStringLiteral("Format E-On Gaz Tg.Mures"));
    addItem(popupMenu1_, QStringLiteral("RaportTrezorerie1"),
            QStringLiteral("Raport Trezorerie - Suplimente Lemne"));
    addItem(popupMenu1_, QStringLiteral("Listapersoanelorsivarsta1"),
            QStringLiteral("Lista persoanelor si varsta"));
    addItem(popupMenu1_, QStringLiteral("Situatiamembrilor1"), QStringLiteral("Situatia membrilor"));
    addItem(popupMenu1_, QStringLiteral("Controlbazatpeprofilulderisc1"),
            QStringLiteral("Control bazat pe profilul de risc"));
    addItem(popupMenu1_, QStringLiteral("FormularulF2201ANAFXML1"),
            QStringLiteral("Formularul F 2201 ANAF - XML"));
    QAction* lawHeading = popupMenu1_->addAction(QStringLiteral("-------- LEGISLATIE -------------"));
    lawHeading->setObjectName(QStringLiteral("N1"));
    lawHeading->setEnabled(false);
    int which = 1;
    for (const LawDocument& d : kLawDocuments) {
        QAction* a = popupMenu1_->addAction(QString::fromLatin1(d.caption));
        a->setObjectName(QString::fromLatin1(d.item));
        // The number is captured by value, so each action keeps its own: SM1 opens 1, SM2 opens 2,
        // SM3 opens 3.
        connect(a, &QAction::triggered, this, [this, which] { showPdf(which); });
        ++which;
    }

    popupMenu2_ = new QMenu(this);
    popupMenu2_->setObjectName(QStringLiteral("PopupMenu2"));
    addItem(popupMenu2_, QStringLiteral("SaveB"), QStringLiteral("Salvare / Incarcare baza de date"));
    addItem(popupMenu2_, QStringLiteral("Condicadesugestii1"), QStringLiteral("Condica de sugestii"));
    QAction* history = popupMenu2_->addAction(QStringLiteral("Istoricul modificarii datelor"));
    history->setObjectName(QStringLiteral("Istoricmodificaridate1"));
    connect(history, &QAction::triggered, this, &TForm3::showChangeHistory);
    popupMenu2_->addSeparator()->setObjectName(QStringLiteral("N2"));
    QMenu* annexes = popupMenu2_->addMenu(QStringLiteral("Adunare Anexe"));
    annexes->setObjectName(QStringLiteral("AdunareAnexe1Menu"));
    annexes->menuAction()->setObjectName(QStringLiteral("AdunareAnexe1"));
    addItem(annexes, QStringLiteral("Anexa231"), QStringLiteral("Anexa 23"));
    addItem(annexes, QStringLiteral("Anexa241"), QStringLiteral("Anexa 24"));
    // where the clerk looks for explanations: the manual the program carries
    popupMenu2_->addSeparator()->setObjectName(QStringLiteral("N3"));
    QAction* manual = popupMenu2_->addAction(QStringLiteral("Manualul programului"));
    manual->setObjectName(QStringLiteral("Manualulprogramului1"));
    connect(manual, &QAction::triggered, this, &TForm3::showManual);
}

// A second handler for the same name replaces the first. An empty function is never stored, so
// run() can call what it finds without testing it; calling an empty std::function would throw.
void TForm3::setHandler(const QString& name, std::function<void()> handler) {
    if (handler)
        handlers_.insert(name, std::move(handler));
    else
        handlers_.remove(name);
}

// Either function may be empty: without ask the window closes unasked, and without run nothing
// follows the closing.
void TForm3::setExitSaves(std::function<bool()> ask, std::function<void()> run) {
    exitAsk_ = std::move(ask);
    exitRun_ = std::move(run);
}

QString TForm3::notAvailableText() {
    return program::kNotAvailableText;
}

void TForm3::run(const QString& name, const QString& caption) {
    const auto h = handlers_.constFind(name);
    if (h != handlers_.constEnd()) {
        (*h)();
        return;
    }
    QString title = caption;
    // The mark of the shortcut letter belongs in a button or menu, not in a message title:
    // "&Cereri" would become "Cereri".
    title.remove(QLatin1Char('&'));
    ctx_.ask().info(title, notAvailableText());
}

void TForm3::popUnder(QMenu* menu, QWidget* button) {
    // The point (0, height) is the button's lower left corner. popup() returns at once and doesn't
    // wait for a choice.
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

bool TForm3::isUnlocked() const {
    return ctx_.unlocked;
}

// The password dialog is handed to logIn() as a function. When no dialog was set it answers
// nullopt, the same as a cancelled one. Only the outcome OpenAdministration opens the
// administration window; the others show their message and, where unlocks() says so, free the work
// buttons.
void TForm3::administrare() {
    const LoginOutcome outcome =
        logIn(ctx_.unlocked, storedAdministratorPassword(ctx_.files),
              [this]() -> std::optional<QString> { return askPassword_ ? askPassword_() : std::nullopt; });
    if (outcome == LoginOutcome::OpenAdministration) {
        openAdministration();
        return;
    }
    showOutcome(messageOf(outcome), ctx_.ask());
    if (unlocks(outcome)) unlock();
}

// The flag has to be set first, because updateLockState() reads it from the context.
void TForm3::unlock() {
    ctx_.unlocked = true;
    updateLockState();
}

// "Administrare" and "Iesire" are left out of the loop and so stay usable while locked. Hiding
// "Perioada" has effects beyond the display: F1 and closeEvent() both read its hidden state.
void TForm3::updateLockState() {
    for (PictureButton* b : {mBut1_, mBut2_, mBut3_, mBut4_})
        b->setVisible(ctx_.unlocked);
    mButAdm_->setIcon(
        picture(ctx_.unlocked ? QStringLiteral("administrare-deblocat") : QStringLiteral("administrare")));
}

// An empty message means the settings passed. Otherwise the clerk sees the error and is led to the
// administration; the list doesn't open afterwards by itself, so "Cereri" must be chosen again.
void TForm3::cereri() {
    const QString failed = ctx_.settings.checkMessage(ctx_.workingMonth());
    if (!failed.isEmpty()) {
        ctx_.ask().error(SettingsRecord::checkTitle(), failed);
        administrare();
        return;
    }
    run(QStringLiteral("MBut2"), mBut2_->text());
}

// The window is not taken over, only pointed to, so it must live as long as it is set here. A null
// pointer brings back the message that the function is not available.
void TForm3::setAdministrationWindow(TForm4* window) {
    administration_ = window;
    if (window)
        connect(window, &TForm4::countyChanged, this, [this](bool showsBacau) {
            if (bacauItem_) bacauItem_->setVisible(showsBacau);
        });
}

void TForm3::openAdministration() {
    if (administration_) {
        administration_->execute(); // the record is read again as it closes: unsaved edits are dropped
        // The item may have followed a county that was chosen but not saved; this sets it back to
        // the record as read again.
        refreshFromSettings();
        if (administration_->programMustEnd()) closeWithoutQuestions();
        return;
    }
    ctx_.ask().info(QStringLiteral("Administrare"), notAvailableText());
    // what it left unsaved is dropped: the record is read again whenever the window closes
    ctx_.settings = SettingsRecord::load(ctx_.files);
    // The load replaced the whole record, so in network mode the server folder has to be put back
    // from the data folder in use.
    if (ctx_.networkMode) ctx_.settings.caleServer = ctx_.folders.data;
    refreshFromSettings();
}

void TForm3::showPdf(int which) {
    // With three documents, 0 and 4 are ignored and 2 reads entry 1 of the table.
    if (which < 1 || which > int(std::size(kLawDocuments))) return;
    const LawDocument& d = kLawDocuments[which - 1];
    const QString file =
        scratchFile(ctx_.folders.scratchRoot, QStringLiteral("Lege"), QStringLiteral(".pdf"));
    // The steps run in this order and stop at the first failure: a scratch name, the document
    // written to it, then the desktop opening it. One message serves all three.
    if (file.isEmpty() || !extractResource(QString::fromLatin1(d.type), QStringLiteral("LEGE"), file) ||
        !ctx_.ask().openInDesktop(file))
        ctx_.ask().error(QString::fromLatin1(d.caption),
                         QStringLiteral("\rDocumentul nu a putut fi deschis!\r") +
                             QDir::toNativeSeparators(file));
}

void TForm3::showManual() {
    // the pages with their style sheet into a scratch folder, which the browser opens as files
    const QString folder = ctx_.folders.scratchRoot + QStringLiteral("/Manual");
    const QStringList pages = QDir(QStringLiteral(":/MANUAL")).entryList(QDir::Files);
    // An empty list of pages counts as a failure, so the clerk gets the message instead of an
    // empty folder.
    bool written = !pages.isEmpty() && QDir().mkpath(folder);
    // After the first page that can't be written the remaining ones are skipped.
    for (const QString& page : pages)
        written =
            written && extractResource(QStringLiteral("MANUAL"), page, folder + QLatin1Char('/') + page);
    const QString index = folder + QStringLiteral("/index.html");
    if (!written || !ctx_.ask().openInDesktop(index))
        ctx_.ask().error(QStringLiteral("Manualul programului"),
                         QStringLiteral("\rManualul nu a putut fi deschis!\r") +
                             QDir::toNativeSeparators(index));
}

void TForm3::showChangeHistory() {
    run(QStringLiteral("Istoricmodificaridate1"), QStringLiteral("Istoricul modificarii datelor"));
}

// Reads the record in memory, not the files, so a caller that wants the saved state must load it
// first.
void TForm3::refreshFromSettings() {
    if (bacauItem_) bacauItem_->setVisible(ctx_.settings.showsBacauReport());
}

void TForm3::setStatusText(const QString& text) {
    panel2_->setText(text);
}

QString TForm3::statusText() const {
    return panel2_->text();
}

// Gives Manual.pdf and Pop1.pdf to Pop7.pdf, names relative to the program folder.
QStringList TForm3::filesDeletedOnClose() {
    QStringList names{QStringLiteral("Manual.pdf")};
    for (int n = 1; n <= 7; ++n)
        names << QStringLiteral("Pop%1.pdf").arg(n);
    return names;
}

// A log entry that can't be written is reported but doesn't stop the start or the closing of the
// program.
void TForm3::logAction(const QString& text) {
    try {
        ctx_.writeAction(text);
    } catch (const std::exception& e) {
        ctx_.ask().error(program::kTitle, errorText(e));
    }
}

void TForm3::showModal() {
    logAction(QStringLiteral("Pornire program"));
    ctx_.loadWorkingMonth();
    refreshFromSettings();
    updateLockState();
    // Must come before show(): Qt doesn't apply a new modality to a window that is already
    // visible.
    setWindowModality(Qt::ApplicationModal);
    show();
    QEventLoop loop;
    // closeEvent() reaches the local loop through this pointer. It is cleared right after exec(),
    // since the loop itself ends with this method.
    loop_ = &loop;
    loop.exec();
    loop_ = nullptr;
    logAction(QStringLiteral("Inchidere Program."));
    if (exitRun_) exitRun_();
}

// The questions come first, and a refusal leaves the window, its files and the loop as they were.
// They are skipped when the program is locked, when closeWithoutQuestions() asked for it, or when
// no ask function is set.
void TForm3::closeEvent(QCloseEvent* e) {
    // the exit questions come only when the work buttons were usable
    if (askOnClose_ && !mBut1_->isHidden() && exitAsk_ && !exitAsk_()) {
        e->ignore();
        return;
    }
    for (const QString& name : filesDeletedOnClose()) {
        const QString path = ctx_.folders.program + QLatin1Char('/') + name;
        if (QFileInfo::exists(path)) platform::removeFile(path);
    }
    e->accept();
    QMainWindow::closeEvent(e);
    // Lets showModal() go on to its last log entry and the exit saves. The pointer is null when
    // the window was shown without showModal().
    if (loop_) loop_->quit();
}

void TForm3::closeWithoutQuestions() {
    // This flag alone makes closeEvent() skip the questions. It is not set back, so the call is
    // meant for the end of the program.
    askOnClose_ = false;
    mBut1_->hide();
    close();
}

void TForm3::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    fitToScreen();
}

void TForm3::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(e);
        // Only the step from minimised to not minimised counts. fitToScreen() changes the window
        // state itself, and without this test that change could call it again.
        if ((change->oldState() & Qt::WindowMinimized) && !(windowState() & Qt::WindowMinimized))
            fitToScreen();
    }
}

void TForm3::fitToScreen() {
    const QScreen* s = screen();
    if (!s) return;
    const QRect area = s->availableGeometry();
    // A maximised window would not keep the fixed size set below.
    setWindowState(Qt::WindowNoState);
    // the frame's borders are the window manager's; the client area fills what is left
    const int frameWidth = frameGeometry().width() - width();
    // Example: on an area 1920 wide with borders of 4 in all, the client area gets 1916. It never
    // goes below 200.
    setFixedSize(qMax(200, area.width() - frameWidth), kClientHeight);
    // Moves to the corner of the available area, not of the screen, so a desktop panel at the top
    // or left stays free.
    move(area.topLeft());
}

void TForm3::comeForward() {
    // Clears only the minimised bit and keeps the others; the change then makes changeEvent() fit
    // the window to the screen again.
    if (windowState() & Qt::WindowMinimized) setWindowState(windowState() & ~Qt::WindowMinimized);
    QWidget* top = isVisible() ? static_cast<QWidget*>(this) : nullptr;
    if (top) {
        top->raise();
        top->activateWindow();
    }
    // a window of the program opened over this one stays on top of it
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this) {
        // Comes after the raising of the main window, so the modal one ends on top. The test
        // against this window is needed because showModal() makes the main window modal too.
        modal->raise();
        modal->activateWindow();
    }
}

} // namespace fx
