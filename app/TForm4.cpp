/*
 * Runs a modal settings dialog over the settings record in the application context. The
 * constructor builds the controls and fills them through showRecord(); recordOfControls() goes the
 * other way, and both save paths write its result to the settings files before the context takes
 * it over. Closing passes through done(), which loads the record from the files again, so what
 * counts afterwards is what was stored, not what was typed. Folder and password buttons act on the
 * files at once, outside that record. A changed server folder also sets programMustEnd_ before
 * closing, and the caller has to ask for that flag after execute().
 */
#include "app/TForm4.h"

#include "app/widgets/ContorProgress.h"
#include "app/widgets/EnterMovesOn.h"
#include "app/widgets/LetterCaseValidator.h"
#include "app/widgets/TContor.h"
#include "app/widgets/TNumericF.h"
#include "base/Error.h"
#include "base/TextTools.h"
#include "context/AppContext.h"
#include "context/Login.h"
#include "platform/Platform.h"
#include "register/InputChecks.h"
#include "register/Recalculation.h"
#include "store/AdministrationFolders.h"
#include "store/DataFolders.h"
#include "store/ProgramFolders.h"
#include "store/Templates.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryFile>
#include <QVBoxLayout>

namespace fx {

namespace {

// The parent owns the new edit. The length limit holds for text set by code too, so a longer
// stored value is cut to maxLength when it is shown. The name must be Latin-1.
QLineEdit* textField(QWidget* parent, const char* name, int maxLength) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLength);
    return e;
}

// A numeric edit of the settings: at most 4 digits, no decimals.
TNumericF* amountField(QWidget* parent, const QString& name) {
    auto* e = new TNumericF(name, 4, 0, parent);
    // The width is that of five zeros although four digits fit, and the 16 pixels leave room for
    // the frame and the margins.
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 16);
    return e;
}

QLabel* label(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    // A QLabel guesses the format by default and would render text that looks like HTML; plain
    // text shows each character as it is.
    l->setTextFormat(Qt::PlainText);
    return l;
}

// A value the window only shows, in a sunken frame.
QLabel* shownValue(QWidget* parent, const QString& name) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    // These labels receive folder paths and typed limits, so their text must not be taken for rich
    // text either.
    l->setTextFormat(Qt::PlainText);
    l->setFrameShape(QFrame::StyledPanel);
    l->setFrameShadow(QFrame::Sunken);
    return l;
}

} // namespace

// The menu of buildButtons() is made from this list, in this order, and the same entries feed
// editTemplate() and resetTemplate(). A "/" in menuPath puts the entry one level deeper. The list
// is built at the first call and lives until the program ends, so the returned reference stays
// valid.
const QList<TForm4::Template>& TForm4::templates() {
    static const QList<Template> list{
        {QStringLiteral("Model Cerere/Forma completa"), QStringLiteral("EditCerere"),
         QStringLiteral("RefaCerere"), QStringLiteral("Cerere completa"), QStringLiteral("ModCerere.rtf")},
        {QStringLiteral("Model Cerere/Forma prescurtata"), QStringLiteral("EditCerereS"),
         QStringLiteral("RefaCerereS"), QStringLiteral("Cerere prescurtata"),
         QStringLiteral("ModCerereS.rtf")},
        {QStringLiteral("Model Ancheta"), QStringLiteral("EditAnch"), QStringLiteral("RefaAnch"),
         QStringLiteral("Ancheta"), QStringLiteral("ModelAncheta2.rtf")},
        {QStringLiteral("Model Referat"), QStringLiteral("EditReferat"), QStringLiteral("RefaReferat"),
         QStringLiteral("Referat"), QStringLiteral("Referat.rtf")},
        {QStringLiteral("Stat de plata"), QStringLiteral("EditStat"), QStringLiteral("RefaStat"),
         QStringLiteral("Stat de plata"), QStringLiteral("Stat.xls")},
        {QStringLiteral("Model Dispozitie Unica Stabilire"), QStringLiteral("EditStabU"),
         QStringLiteral("RefaStabU"), QStringLiteral("Dispozitie Stabilire Unica"),
         QStringLiteral("StabilireU.xls")},
        {QStringLiteral("Model Dispozitie Separata Stabilire"), QStringLiteral("EditStab"),
         QStringLiteral("RefaStab"), QStringLiteral("Dispozitie Stabilire"), QStringLiteral("Stabilire.rtf")},
        {QStringLiteral("Model Dispozitie de Modificare"), QStringLiteral("EditModif"),
         QStringLiteral("RefaModif"), QStringLiteral("Dispozitie Modificare"),
         QStringLiteral("Modificare.rtf")},
        {QStringLiteral("Model Dispozitie de Incetare"), QStringLiteral("EditIncet"),
         QStringLiteral("RefaIncet"), QStringLiteral("Dispozitie Incetare"), QStringLiteral("Incetare.rtf")},
        {QStringLiteral("Model Dispozitie Respingere"), QStringLiteral("EditDispResp"),
         QStringLiteral("RefaDispResp"), QStringLiteral("Dispozitie Respingere"),
         QStringLiteral("Respingere.rtf")},
    };
    return list;
}

// The context is held by reference and has to outlive the window. A progress window made here gets
// this dialog as its Qt parent and is deleted with it; one passed in keeps the owner it had.
TForm4::TForm4(AppContext& ctx, QWidget* parent, TContor* contor)
    : QDialog(parent), ctx_(ctx), contor_(contor ? contor : new TContor(this)) {
    setObjectName(QStringLiteral("TForm4"));
    setWindowTitle(QStringLiteral("Administrare program"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    build();
    // Fills the controls before the first execute(), so recordOfControls() gives sensible values
    // from the start. The countyChanged signal sent by this call finds no receiver yet, since
    // nobody can connect before the constructor ends; execute() sends it again.
    showRecord(ctx_.settings);
}

// The group boxes come first, since the steps after them search the finished children. The order
// of the build calls also sets the order in which Enter walks through the fields, see
// orderFields().
void TForm4::build() {
    QGroupBox* identity = buildIdentity();
    QGroupBox* brackets = buildBrackets();
    QGroupBox* supplements = buildSupplements();
    QGroupBox* passwordBox = buildPassword();
    QGroupBox* folders = buildFolders();
    QHBoxLayout* buttons = buildButtons();
    // Push buttons in a dialog are auto-default, so Enter in a field would click one of them; here
    // Enter has to move to the next field. The loop reaches the buttons that exist by now, so a
    // new button must be created above it.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);

    // three columns over the folders and the buttons: no wider than a 1024 x 768 screen
    auto* right = new QVBoxLayout;
    right->addWidget(supplements);
    right->addWidget(passwordBox);
    right->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(identity);
    top->addWidget(brackets);
    top->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(folders);
    layout->addLayout(buttons);

    // Connected after the boxes are built, because filling the empty county list in
    // buildIdentity() selects its first row and emits this signal. At that moment judAbr_ and
    // codJud_ are not created yet, and JudetCChange() uses both.
    connect(judet_, &QComboBox::currentIndexChanged, this, &TForm4::JudetCChange);
    orderFields();
}

// The town hall and its signatories.
QGroupBox* TForm4::buildIdentity() {
    // Creates the fields first and lays them out afterwards in two columns. Creation order matters
    // beyond the looks, as it decides where Enter goes next.
    auto* identity = new QGroupBox(QStringLiteral("Date U.A.T."), this);
    identity->setObjectName(QStringLiteral("GroupUAT"));
    uat_ = new QComboBox(identity);
    uat_->setObjectName(QStringLiteral("UAT"));
    uat_->addItems(SettingsRecord::uatKinds());
    localit_ = textField(identity, "Localit", 32);
    LetterCaseValidator::install(localit_, LetterCaseValidator::Upper);
    tipLoc_ = new QComboBox(identity);
    tipLoc_->setObjectName(QStringLiteral("ComboBox1"));
    tipLoc_->addItems(SettingsRecord::localityTypes());
    codFiscal_ = textField(identity, "CodFiscal", 16);
    judet_ = new QComboBox(identity);
    judet_->setObjectName(QStringLiteral("JudetC"));
    // The row number in this list is the county number of the record: showRecord() and
    // recordOfControls() pass it through unchanged, and the same number selects the row in
    // judAbr_. The two lists therefore have to keep the same order.
    judet_->addItems(SettingsRecord::countyNames());
    judet_->setMaxVisibleItems(16);
    judAbr_ = new QComboBox(identity);
    judAbr_->setObjectName(QStringLiteral("JudAbr"));
    judAbr_->addItems(SettingsRecord::countyAbbreviations());
    // An explicit hide survives the showing of the parent, so the abbreviation stays out of sight
    // while JudetCChange() and showRecord() keep it on the row of the county.
    judAbr_->setVisible(false);
    codJud_ = textField(identity, "CodJud", 16);
    primar_ = textField(identity, "Edit7", 32);
    secretar_ = textField(identity, "SecretarN", 32);
    contabil_ = textField(identity, "ContabilN", 32);
    intocmit_ = textField(identity, "IntocmitN", 32);
    director_ = textField(identity, "DirectorN", 32);
    // room for a name such as "CONSTANTIN ŢĂRANU"; a longer one scrolls inside its field
    const int nameWidth = fontMetrics().horizontalAdvance(QStringLiteral("MMMMMMMMMMMMMM"));
    for (QLineEdit* e : {localit_, primar_, secretar_, contabil_, intocmit_, director_})
        e->setMinimumWidth(nameWidth);

    auto* ig = new QGridLayout(identity);
    ig->addWidget(uat_, 0, 0);
    ig->addWidget(localit_, 0, 1);
    // Captions and fields for the rows below the first, which holds uat_ and localit_ side by
    // side. The captions are read as Latin-1, so they are written without diacritics.
    const std::pair<const char*, QWidget*> rows[] = {
        {"Tip localitate", tipLoc_}, {"Cod fiscal", codFiscal_}, {"Judetul", judet_},
        {"Cod judet", codJud_},      {"Primar", primar_},        {"Secretar", secretar_},
        {"Contabil", contabil_},     {"Intocmit", intocmit_},    {"Director", director_}};
    // Row 0 is taken, so the nine pairs fill rows 1 to 9 and r ends at 10.
    int r = 1;
    for (const auto& [text, field] : rows) {
        auto* l = label(QString::fromLatin1(text), identity);
        l->setBuddy(field);
        ig->addWidget(l, r, 0);
        ig->addWidget(field, r, 1);
        ++r;
    }
    // The empty row after the last field takes the spare height; without it the fields would
    // spread apart when the neighbouring column is taller.
    ig->setRowStretch(r, 1);
    return identity;
}

// The bracket table: income limits per member and the aid of each bracket.
QGroupBox* TForm4::buildBrackets() {
    // Rows 0 to 2 hold the headings and a line, rows 3 to 12 the first ten brackets, row 13 a
    // line, row 14 the caption for a single person and row 15 the eleventh bracket. These row
    // numbers are fixed, so another number of brackets needs a new layout here.
    auto* brackets = new QGroupBox(QStringLiteral("Valoare ajutor dupa venit / membru"), this);
    brackets->setObjectName(QStringLiteral("GroupBrackets"));
    auto* bg = new QGridLayout(brackets);
    bg->setHorizontalSpacing(6);
    bg->setVerticalSpacing(3);
    // Makes a bold, centred heading over the given number of columns. It captures the local layout
    // and box by reference, so it must not outlive this method.
    const auto heading = [&](const QString& text, int row, int column, int span) {
        auto* l = label(text, brackets);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        l->setAlignment(Qt::AlignCenter);
        bg->addWidget(l, row, column, 1, span);
    };
    heading(QStringLiteral("Limita de venituri -LEI-"), 0, 0, 5);
    heading(QStringLiteral("pe membru de familie"), 1, 0, 5);
    heading(QStringLiteral("Cuantum"), 0, 5, 1);
    heading(QStringLiteral("ajutor -lei"), 1, 5, 1);
    auto* rule = new QFrame(brackets);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    bg->addWidget(rule, 2, 0, 1, 6);

    const int capWidth = fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 12;
    // The lower limits are made before the rows, because a row places the label of the bracket
    // before it. There is one fewer than there are brackets, as the first bracket has no lower
    // limit.
    for (int i = 0; i < SettingsRecord::kBrackets - 1; ++i) {
        cap_[i] = shownValue(brackets, QStringLiteral("Cap") + QString::number(i + 1));
        cap_[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        cap_[i]->setFixedWidth(capWidth);
    }
    // Index i counts from 0 while the object names count from 1. For i = 3 the row gets Lim4 and
    // Cu4, and its "peste" shows cap_[2], named Cap3, which repeats the limit of the bracket
    // above.
    const auto bracketRow = [&](int i, int row) {
        lim_[i] = amountField(brackets, QStringLiteral("Lim") + QString::number(i + 1));
        cu_[i] = amountField(brackets, QStringLiteral("Cu") + QString::number(i + 1));
        // The first bracket starts from nothing, so its "peste" columns stay empty; this also
        // keeps cap_[i - 1] from reading below index 0.
        if (i > 0) {
            bg->addWidget(label(QStringLiteral("peste"), brackets), row, 0);
            bg->addWidget(cap_[i - 1], row, 1);
        }
        bg->addWidget(label(QStringLiteral("pana la"), brackets), row, 2);
        bg->addWidget(lim_[i], row, 3);
        bg->addWidget(label(QStringLiteral("lei  >>>"), brackets), row, 4);
        bg->addWidget(cu_[i], row, 5);
    };
    // Brackets 0 to 9 go to grid rows 3 to 12, just under the heading line in row 2.
    for (int i = 0; i < 10; ++i)
        bracketRow(i, 3 + i);
    auto* rule2 = new QFrame(brackets);
    rule2->setFrameShape(QFrame::HLine);
    rule2->setFrameShadow(QFrame::Sunken);
    bg->addWidget(rule2, 13, 0, 1, 6);
    bg->addWidget(label(QStringLiteral("In cazul persoanei singure:"), brackets), 14, 0, 1, 6);
    bracketRow(10, 15); // "peste" Cap10 "pana la" Lim11 "lei  >>>" Cu11
    bg->setRowStretch(16, 1);
    // The upper limit of one bracket is the lower limit of the next, so a change of text, typed or
    // set by code, is copied at once: 500 entered in Lim2 appears in Cap2, on the row of Lim3. The
    // eleventh limit has no following bracket and is left out.
    for (int i = 0; i < 10; ++i)
        connect(lim_[i], &QLineEdit::textChanged, cap_[i], &QLabel::setText);
    return brackets;
}

// The monthly supplement amounts; the electricity supplement when it is the only one goes on the
// line below the ordinary one.
QGroupBox* TForm4::buildSupplements() {
    auto* supplements = new QGroupBox(QStringLiteral("Valori supliment lunar energie"), this);
    supplements->setObjectName(QStringLiteral("GroupSupplements"));
    auto* sg = new QGridLayout(supplements);
    indL_ = amountField(supplements, QStringLiteral("IndL"));
    indG_ = amountField(supplements, QStringLiteral("IndG"));
    indT_ = amountField(supplements, QStringLiteral("IndT"));
    indE_ = amountField(supplements, QStringLiteral("IndE"));
    indE2_ = amountField(supplements, QStringLiteral("IndE2"));
    indE2_->setToolTip(QStringLiteral("In situatia cand este singura sursa de energie utilizata)."));
    // Four ordinary kinds, laid out in rows 0 to 3; the row counter then stands at 4 for the
    // bracketed electricity amount.
    const std::pair<const char*, TNumericF*> kinds[] = {{"Combustibili solizi / petrolieri", indL_},
                                                        {"Gaze naturale", indG_},
                                                        {"Energie termica", indT_},
                                                        {"Energie electrica", indE_}};
    int r = 0;
    for (const auto& [text, field] : kinds) {
        sg->addWidget(label(QString::fromLatin1(text), supplements), r, 0);
        sg->addWidget(field, r, 1);
        sg->addWidget(label(QStringLiteral("lei/luna."), supplements), r, 2);
        ++r;
    }
    // The opening parenthesis is a label of its own, right-aligned against the field; the closing
    // one is part of the unit text after the field, so the pair encloses the amount.
    auto* open = label(QStringLiteral("("), supplements);
    open->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    sg->addWidget(open, r, 0);
    sg->addWidget(indE2_, r, 1);
    sg->addWidget(label(QStringLiteral("lei/luna.)"), supplements), r, 2);
    // Column 3 holds nothing and takes the spare width, which keeps captions, amounts and units
    // close together.
    sg->setColumnStretch(3, 1);
    return supplements;
}

// The administrator password: the new one twice, the button below them.
QGroupBox* TForm4::buildPassword() {
    // These two fields are not part of the settings record. Their text is used by SchimbaBClick()
    // alone, so saving the settings leaves the password as it is, and done() empties them on
    // closing.
    auto* passwordBox = new QGroupBox(QStringLiteral("Schimbare parola"), this);
    passwordBox->setObjectName(QStringLiteral("GroupParola"));
    edit2_ = textField(passwordBox, "Edit2", 32);
    edit3_ = textField(passwordBox, "Edit3", 32);
    for (QLineEdit* e : {edit2_, edit3_}) {
        e->setEchoMode(QLineEdit::Password);
        e->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // '*'
    }
    auto* schimba = new QPushButton(QStringLiteral("&Schimba parola"), passwordBox);
    schimba->setObjectName(QStringLiteral("SchimbaB"));
    auto* pg = new QGridLayout(passwordBox);
    pg->addWidget(label(QStringLiteral("Parola noua"), passwordBox), 0, 0);
    pg->addWidget(edit2_, 0, 1);
    pg->addWidget(label(QStringLiteral("Inca odata"), passwordBox), 1, 0);
    pg->addWidget(edit3_, 1, 1);
    pg->addWidget(schimba, 2, 1, Qt::AlignRight);
    connect(schimba, &QPushButton::clicked, this, &TForm4::SchimbaBClick);
    return passwordBox;
}

// The server folder and the folder of the automatic saves, each with its two buttons.
QGroupBox* TForm4::buildFolders() {
    auto* folders = new QGroupBox(QStringLiteral("Retea si salvari automate"), this);
    folders->setObjectName(QStringLiteral("GroupFolders"));
    caleServer_ = shownValue(folders, QStringLiteral("CaleServer"));
    caleSalvari_ = shownValue(folders, QStringLiteral("CaleSalvari"));
    for (QLabel* l : {caleServer_, caleSalvari_}) {
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred); // a long path is cut, not the window
    }
    // Creates one button and connects it to the given member function. The lambda is called while
    // this method runs, so capturing the local box by reference is fine; the connection itself
    // keeps just the window and the member pointer.
    const auto folderButton = [&](const char* name, const QString& text, const QString& hint,
                                  void (TForm4::*click)()) {
        auto* b = new QPushButton(text, folders);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(hint);
        connect(b, &QPushButton::clicked, this, click);
        return b;
    };
    auto* fg = new QGridLayout(folders);
    fg->addWidget(label(QStringLiteral("Cale Server :"), folders), 0, 0);
    fg->addWidget(caleServer_, 0, 1);
    fg->addWidget(folderButton("ModiCaleB", QStringLiteral("Modifica"),
                               QStringLiteral("Modificare cale server."), &TForm4::ModiCaleBClick),
                  0, 2);
    fg->addWidget(folderButton("DelCaleB", QStringLiteral("Sterge"),
                               QStringLiteral("Stergere cale server. Lucru local."), &TForm4::DelCaleBClick),
                  0, 3);
    fg->addWidget(label(QStringLiteral("Cale Salvari :"), folders), 1, 0);
    fg->addWidget(caleSalvari_, 1, 1);
    fg->addWidget(folderButton("ModiSaveB", QStringLiteral("Modifica"),
                               QStringLiteral("Modificare cale salvari automate."), &TForm4::ModiSaveBClick),
                  1, 2);
    fg->addWidget(folderButton("DelSaveB", QStringLiteral("Sterge"),
                               QStringLiteral("Stergere cale salvari automate."), &TForm4::DelSaveBClick),
                  1, 3);
    // The path column takes the remaining width. The labels in it ignore their own size hint, so
    // without this stretch they would have no claim to the space.
    fg->setColumnStretch(1, 1);
    return folders;
}

// The templates' menu, the recalculation and the save.
QHBoxLayout* TForm4::buildButtons() {
    auto* modele = new QPushButton(QStringLiteral("Modifica modele de listare"), this);
    modele->setObjectName(QStringLiteral("ModeleB"));
    auto* menu = new QMenu(modele);
    menu->setObjectName(QStringLiteral("ModeleMenu"));
    QMenu* cerere = nullptr;
    // Each template gets a submenu with the same two actions, and the object names come from its
    // entry in templates().
    for (const Template& t : templates()) {
        QMenu* parentMenu = menu;
        QString entry = t.menuPath;
        // "Model Cerere/Forma completa" is split into the submenu "Model Cerere" and the entry
        // "Forma completa". The submenu is created at the first path with a "/" and reused for
        // later ones, whatever stands before their "/", so a second group would need its own
        // pointer.
        if (entry.contains(u'/')) {
            if (!cerere) cerere = menu->addMenu(entry.section(u'/', 0, 0));
            parentMenu = cerere;
            entry = entry.section(u'/', 1);
        }
        QMenu* sub = parentMenu->addMenu(entry);
        QAction* edit = sub->addAction(QStringLiteral("Modifica modelul"));
        edit->setObjectName(t.editName);
        // The template is captured by value, so the action does not depend on the loop variable
        // when the clerk triggers it later.
        connect(edit, &QAction::triggered, this, [this, t] { editTemplate(t); });
        QAction* reset = sub->addAction(QStringLiteral("Refa modelul initial"));
        reset->setObjectName(t.resetName);
        connect(reset, &QAction::triggered, this, [this, t] { resetTemplate(t); });
    }
    modele->setMenu(menu); // opens under the button

    // Both buttons store the settings: this one goes on to recalculate and leaves the window open,
    // the other one closes it.
    auto* recalc = new QPushButton(QStringLiteral("&Recalculeaza cererile"), this);
    recalc->setObjectName(QStringLiteral("RecalcB"));
    connect(recalc, &QPushButton::clicked, this, &TForm4::RecalcBClick);
    memoBut_ = new QPushButton(QStringLiteral("Memoreaza si inchide"), this);
    memoBut_->setObjectName(QStringLiteral("MemoBut"));
    connect(memoBut_, &QPushButton::clicked, this, &TForm4::MemoButClick);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(modele);
    buttons->addStretch();
    buttons->addWidget(recalc);
    buttons->addWidget(memoBut_);
    return buttons;
}

void TForm4::orderFields() {
    // Enter moves to the next field; from "Inca odata" to "Memoreaza si inchide"
    QList<QWidget*> fields;
    // findChildren() walks the children in the order of their creation, box by box, and that
    // becomes the way of Enter. Combo boxes count as fields too. A field created after this call
    // would not be in the chain.
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w)) fields << w;
    (new EnterMovesOn(this, fields))->last(edit3_, [this] { memoBut_->setFocus(Qt::TabFocusReason); });
}

void TForm4::showRecord(const SettingsRecord& s) {
    // While this flag is set, JudetCChange() moves the abbreviation and then returns. Otherwise
    // selecting the county would work on the code field while it still holds the text of the
    // previous record, and would send a signal of its own.
    showing_ = true;
    // findText() gives -1 for a kind that is not in the list; the first kind is shown then.
    uat_->setCurrentIndex(qMax(0, uat_->findText(s.uat)));
    localit_->setText(s.localit);
    tipLoc_->setCurrentIndex(s.tipLocalitate);
    codFiscal_->setText(s.codFiscal);
    judet_->setCurrentIndex(s.judet);
    judAbr_->setCurrentIndex(s.judet);
    codJud_->setText(s.codJud);
    primar_->setText(s.primar);
    secretar_->setText(s.secretar);
    contabil_->setText(s.contabil);
    intocmit_->setText(s.intocmit);
    director_->setText(s.director);
    for (int i = 0; i < SettingsRecord::kBrackets; ++i) {
        lim_[i]->setValue(s.lim[i]);
        cu_[i]->setValue(s.cu[i]);
    }
    indL_->setValue(s.indL);
    indG_->setValue(s.indG);
    indT_->setValue(s.indT);
    indE_->setValue(s.indE);
    indE2_->setValue(s.indE2);
    caleServer_->setText(s.caleServer);
    caleSalvari_->setText(s.caleSalvari);
    showing_ = false;
    // Sent once when the fields are filled, even if the county is the same as before, because the
    // handler of the county list was silenced meanwhile.
    Q_EMIT countyChanged(s.showsBacauReport());
}

SettingsRecord TForm4::recordOfControls() const {
    // Starts from the context's record so that values without an editable control here, such as
    // the two folders, are carried over unchanged. A save would otherwise replace them with
    // defaults.
    SettingsRecord s = ctx_.settings;
    s.uat = uat_->currentText();
    s.localit = localit_->text();
    s.tipLocalitate = qMax(0, tipLoc_->currentIndex());
    s.codFiscal = codFiscal_->text();
    // A list without a selected row reports a negative index, which the record expresses as
    // kNoCounty.
    s.judet = judet_->currentIndex() < 0 ? SettingsRecord::kNoCounty : judet_->currentIndex();
    s.codJud = codJud_->text();
    s.primar = primar_->text();
    s.secretar = secretar_->text();
    s.contabil = contabil_->text();
    s.intocmit = intocmit_->text();
    s.director = director_->text();
    for (int i = 0; i < SettingsRecord::kBrackets; ++i) {
        s.lim[i] = lim_[i]->value();
        s.cu[i] = cu_[i]->value();
    }
    // The amounts have at most four digits and no decimals, so the conversion to int loses
    // nothing.
    s.indL = int(indL_->value());
    s.indG = int(indG_->value());
    s.indT = int(indT_->value());
    s.indE = int(indE_->value());
    s.indE2 = int(indE2_->value());
    return s;
}

int TForm4::execute() {
    // The flag belongs to one showing of the window; it is cleared here so that the caller does
    // not read the result of an earlier one.
    programMustEnd_ = false;
    showRecord(ctx_.settings); // the record as the start-up (or the last closing) read it
    return exec();
}

// Accepting, rejecting, Esc and the close button of the frame lead here, which makes it the one
// place for the reload. exec() returns after this method has finished, so the caller of execute()
// finds the fresh record in the context.
void TForm4::done(int result) {
    QDialog::done(result);
    // however the window closed: the record as the settings files hold it
    ctx_.settings = SettingsRecord::load(ctx_.files);
    // In network mode the window shows the data folder in use rather than the stored path. When
    // the server folder was just changed or removed, the stored value has to stay visible in the
    // record, so the replacement is skipped.
    if (ctx_.networkMode && !programMustEnd_) ctx_.settings.caleServer = ctx_.folders.data;
    showRecord(ctx_.settings);
    edit2_->clear();
    edit3_->clear();
}

// Runs when the clerk picks a county, when showRecord() selects one, and directly from
// MemoButClick() when the code field is empty.
void TForm4::JudetCChange(int index) {
    judAbr_->setCurrentIndex(index);
    if (showing_) return;
    // A scratch record: it lends its county logic without touching the context, and takes in the
    // code now in the field.
    SettingsRecord s;
    s.codJud = codJud_->text().trimmed();
    s.changeCounty(index);
    // A code that is already written stays when the county changes; an empty or blank field takes
    // the one from the scratch record.
    if (codJud_->text().trimmed().isEmpty()) codJud_->setText(s.codJud);
    Q_EMIT countyChanged(s.showsBacauReport());
}

// The checks run from top to bottom and stop at the first failure with a balloon at the field
// concerned, leaving the window open and nothing saved. Cleaned texts are written back to the
// fields, so the clerk sees exactly what will be stored.
void TForm4::MemoButClick() {
    Prompts& ask = ctx_.ask();
    localit_->setText(cleanText(localit_->text()));
    if (localit_->text().isEmpty())
        return ask.balloon(QStringLiteral("Nu ati completat numele UAT!"), localit_);
    if (judet_->currentIndex() < 0) return ask.balloon(QStringLiteral("Nu ati ales Judetul!"), judet_);
    codFiscal_->setText(cleanText(codFiscal_->text()));
    if (codFiscal_->text().isEmpty())
        return ask.balloon(QStringLiteral("Nu ati scris Codul Fiscal!"), codFiscal_);
    // Comes after the check for an empty field, so that a missing code and a wrong one get
    // different messages.
    if (!isFiscalCode(codFiscal_->text()))
        return ask.balloon(QStringLiteral("Cod Fiscal incorect!"), codFiscal_);
    codJud_->setText(cleanText(codJud_->text()));
    // The county is known to be selected at this point, so the handler can be called with its
    // index to fill in the code, as if the county had just been chosen.
    if (codJud_->text().isEmpty()) JudetCChange(judet_->currentIndex());
    // The signatories are cleaned but not required: an empty name is accepted.
    for (QLineEdit* e : {primar_, secretar_, contabil_, intocmit_, director_})
        e->setText(cleanText(e->text()));

    const SettingsRecord s = recordOfControls();
    // On failure the context keeps its old record and the window stays open with the edits, so the
    // clerk can try again.
    if (!s.save(ctx_.files)) {
        ask.error(QStringLiteral("Administrare program"),
                  QStringLiteral("\rSetarile nu au putut fi memorate in ") + ctx_.files.dataSet().path() +
                      QStringLiteral(" !"));
        return;
    }
    ctx_.settings = s;
    // Has to come after the save, because accept() leads to done(), which loads the record from
    // the files.
    accept();
}

void TForm4::RecalcBClick() {
    Prompts& ask = ctx_.ask();
    // The edits in the window are stored first, since the recalculation below works from the
    // context's record. They stay stored even if the window is then closed without "Memoreaza si
    // inchide".
    const SettingsRecord s = recordOfControls();
    if (!s.save(ctx_.files))
        return ask.error(recalculationTitle(), QStringLiteral("\rSetarile nu au putut fi memorate in ") +
                                                   ctx_.files.dataSet().path() + QStringLiteral(" !"));
    ctx_.settings = s;
    // The progress object lives inside this block, so an Error destroys it before the message in
    // the handler appears.
    try {
        ContorProgress progress(*contor_);
        // The database pointer is dereferenced here, so an open database is a precondition of this
        // button. The lambda passes the texts of the recalculation on to the context's
        // writeAction().
        const RecalculationOutcome r =
            recalculateApplications(ctx_.settings, ctx_.month(), *ctx_.db, progress,
                                    [this](const QString& t) { ctx_.writeAction(t); });
        // A missing working month comes back as a status, not as an exception, and gets its own
        // message; other statuses lead to the closing message.
        if (r.status == RecalculationOutcome::Status::NoWorkingMonth)
            ask.error(recalculationTitle(), recalculationNoMonthText());
        else
            ask.info(recalculationTitle(), recalculationDoneText());
    } catch (const Error& e) {
        ask.error(recalculationTitle(), errorText(e));
    }
}

void TForm4::endProgram() {
    // Must be set before accept(): done() runs inside that call and reads the flag to decide which
    // server folder the record shows.
    programMustEnd_ = true;
    accept();
}

void TForm4::ModiCaleBClick() {
    Prompts& ask = ctx_.ask();
    const QString chosen =
        ask.chooseFolder(QStringLiteral("Indicati baza de date din retea"), ctx_.folders.data);
    // An empty answer means that no folder was chosen, and nothing changes.
    if (chosen.isEmpty()) return;
    // The new folder is stored by this call, not by the save button. Both refusals below return
    // with the window open and the shown path untouched; success ends in endProgram(), as the
    // running program still works on the old data folder.
    const FolderChange c = setServerFolder(ctx_.files, chosen, ctx_.folders.data, ctx_.folders.localData);
    if (c.outcome == FolderChange::Outcome::SameAsData)
        return ask.error(QStringLiteral("Selectare Cale salvari"), QStringLiteral("Nu puteti salva aici!"));
    if (c.outcome == FolderChange::Outcome::NotADataSet)
        return ask.error(QStringLiteral("Conectare server"),
                         QStringLiteral("Baza de date ") + c.folder +
                             QStringLiteral("\rNU este corecta!\rVerificati ce-ati ales!"));
    caleServer_->setText(c.folder);
    ask.info(QStringLiteral("Conectat la server"),
             QStringLiteral("Conectarea la server a reusit!\rPorniti programul din nou !"));
    endProgram();
}

void TForm4::DelCaleBClick() {
    Prompts& ask = ctx_.ask();
    // "No folder" is shown as a dash, perhaps with blanks: "  -" trims to one character. Fewer
    // than two characters therefore means that there is nothing to remove.
    if (caleServer_->text().trimmed().size() < 2)
        return ask.balloon(QStringLiteral("Nu aveti ce sterge."), caleServer_);
    if (!ask.ask(QStringLiteral("Stergere cale server"),
                 QStringLiteral("Doriti sa va deconectati de la server?")))
        return;
    caleServer_->setText(QStringLiteral("  -"));
    // Clears the stored folder before endProgram(), because done() reads the files again on the
    // way out.
    clearServerFolder(ctx_.files);
    ask.info(QStringLiteral("Deconectat de la server"),
             QStringLiteral("Sunteti deconectat de la server!\rPorniti programul din nou !"));
    endProgram();
}

void TForm4::ModiSaveBClick() {
    Prompts& ask = ctx_.ask();
    // The two folders differ when this station works on the data of a server. Automatic saves are
    // set up where the data is local, so the request is refused before a folder is asked for.
    if (!sameFolder(ctx_.folders.data, ctx_.folders.localData))
        return ask.error(QStringLiteral("Salvare Automata"),
                         QStringLiteral("Numai Serverul poate salva automat!"));
    const QString chosen =
        ask.chooseFolder(QStringLiteral("Indicati calea salvarilor automate"), caleSalvari_->text());
    if (chosen.isEmpty()) return;
    const FolderChange c = setSaveFolder(ctx_.files, chosen, ctx_.folders.data, ctx_.folders.localData);
    if (c.outcome == FolderChange::Outcome::SameAsData)
        return ask.error(QStringLiteral("Selectare Cale salvari"), QStringLiteral("Nu puteti salva aici!"));
    // Covers the remaining failures after the special case above, so the lines below run just for
    // a folder that was stored.
    if (!c.stored())
        return ask.error(QStringLiteral("Stabilire cale salvari"),
                         QStringLiteral("Nu pot scrie in ") + c.folder +
                             QStringLiteral(" !\rAlegeti alta cale, unde sa pot scrie!"));
    caleSalvari_->setText(c.folder);
    // recordOfControls() takes this folder from the context and not from the label. Without this
    // line a later save in the same window would carry the old folder along. The program goes on
    // running, unlike after a change of the server folder.
    ctx_.settings.caleSalvari = c.folder;
    ask.info(QStringLiteral("Salvari automate"),
             QStringLiteral("Calea pentru Salvari Automate este acum \r") + c.folder + QLatin1Char('.'));
}

void TForm4::DelSaveBClick() {
    Prompts& ask = ctx_.ask();
    // Same convention as for the server folder: a lone dash counts as no folder.
    if (caleSalvari_->text().trimmed().size() < 2)
        return ask.balloon(QStringLiteral("Salvarea automata este deja dezactivata."), caleSalvari_);
    if (!ask.ask(QStringLiteral("Stergere cale salvari"),
                 QStringLiteral("Doriti sa dezactivati salvarea automata?")))
        return;
    caleSalvari_->setText(QStringLiteral("-"));
    clearSaveFolder(ctx_.files);
    // Keeps the context in step with the cleared setting, for the same reason as in
    // ModiSaveBClick(): the next record built from the controls copies this value.
    ctx_.settings.caleSalvari = QStringLiteral("-");
    ask.info(QStringLiteral("Salvare Automata"), QStringLiteral("Salvarea automata a fost dezactivata!"));
}

void TForm4::SchimbaBClick() {
    Prompts& ask = ctx_.ask();
    // The rules for the two texts are in changePassword(). It receives the question about removing
    // the password as a callback, so the prompt appears from within that call if it is needed, and
    // the answer decides how it goes on.
    const PasswordChangeOutcome outcome = changePassword(
        edit2_->text(), edit3_->text(),
        [&ask] { return ask.ask(passwordRemovalTitle(), passwordRemovalQuestion(), kind::Warning); },
        ctx_.files);
    // An outcome may have no message; the test before the beep is needed for that case.
    const auto message = messageOf(outcome);
    showOutcome(message, ask);
    if (message && message->beep) QApplication::beep();
    // The outcome decides whether the fields are emptied; otherwise the typed text stays for
    // another attempt.
    if (clearsFields(outcome)) {
        edit2_->clear();
        edit3_->clear();
    }
}

void TForm4::editTemplate(const Template& t) {
    Prompts& ask = ctx_.ask();
    // Shown before the document opens, because the editing happens in another program where this
    // window can no longer advise the clerk.
    ask.warning(QStringLiteral("Modificare formulare"),
                QStringLiteral("Dupa modificare, apasati SAVE!\rNu modificati textul dintre parantezele "
                               "patrate!\rParantezele patrate vor fi inlocuite cu valori la listare!"));
    // a copy deleted by hand comes back from the program first
    if (findFileNoCase(ctx_.folders.data, t.fileName).isEmpty()) ctx_.dataStore().writeMissingTemplates();
    // Looked up after the missing copy has been written back, so that a restored file is the one
    // that opens.
    const QString path = templateCopyPath(ctx_.folders.data, t.fileName);
    if (!ask.openInDesktop(path))
        ask.error(QStringLiteral("Modificare formulare"), QStringLiteral("\rNu pot deschide ") + path + u'!');
}

void TForm4::resetTemplate(const Template& t) {
    Prompts& ask = ctx_.ask();
    // without an original to put in its place the clerk's copy is all there is: it stays
    if (!carriesTemplate(t.fileName))
        return ask.error(QStringLiteral("Refacere model"),
                         QStringLiteral("\rProgramul nu are modelul initial de ") + t.name +
                             QStringLiteral("!\rModelul actual ramane neschimbat."));
    // The clerk's changes are lost by the reset, so it needs a confirmation; a refusal leaves the
    // copy untouched.
    if (!ask.ask(QStringLiteral("Refacere model"),
                 QStringLiteral("Doriti readucerea modelului de ") + t.name +
                     QStringLiteral(" la forma initiala?\r( Acesta trebuie sa fie inchis! )")))
        return;
    // The fx:: prefix is required: inside the class the member of the same name hides the free
    // function that does the work.
    switch (fx::resetTemplate(ctx_.folders.program, ctx_.folders.data, t.fileName).outcome) {
    case TemplateReset::Outcome::InUse:
        return ask.error(QStringLiteral("Initializare model"),
                         QStringLiteral("\rModelul de ") + t.name +
                             QStringLiteral(" este deschis!\rInchideti-l si mai incercati odata!"));
    // Both outcomes leave the clerk without a fresh copy and share one message. NoOriginal is
    // handled here although carriesTemplate() was asked earlier, so the switch gives an answer for
    // it as well.
    case TemplateReset::Outcome::NotWritten:
    case TemplateReset::Outcome::NoOriginal:
        return ask.error(QStringLiteral("Refacere model"), QStringLiteral("\rModelul de ") + t.name +
                                                               QStringLiteral(" nu a putut fi scris in ") +
                                                               ctx_.folders.data + QStringLiteral(" !"));
    case TemplateReset::Outcome::Done:
        // The one outcome that leaves the switch without returning, so the success message below
        // belongs to it.
        break;
    }
    ask.info(QStringLiteral("Refacere Model"),
             QStringLiteral("\rModelul de ") + t.name + QStringLiteral(" a fost refacut!"));
}

} // namespace fx
