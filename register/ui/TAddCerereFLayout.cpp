// The controls of the add/modify window and their places: four group boxes on the left in the
// reading order of the paper form (applicant, aid, risk-profile data, aids granted), the member
// list on the right, the two buttons below. Fits a 1366 x 768 screen.

#include "register/ui/TAddCerereFUi.h"

#include "app/widgets/DateField.h"
#include "app/widgets/LetterCaseValidator.h"
#include "app/widgets/TCNPEdit.h"
#include "app/widgets/TNumericF.h"
#include "register/Members.h"
#include "register/ui/MembersPanel.h"
#include "register/ui/TAddMembru.h"
#include "register/ui/TSelSupliment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace fx {

namespace {

// Sets the objectName and hands the pointer back with its own type, so a control can be made,
// named and stored in its Ui member in one expression.
template <class W> W* named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// The length limit counts characters. Unless capitals is false, the Upper rule is installed;
// otherwise the text stays as typed.
QLineEdit* textEdit(QWidget* parent, const char* name, int maxLength, bool capitals = true) {
    auto* e = named(new QLineEdit(parent), name);
    e->setMaxLength(maxLength);
    LetterCaseValidator::install(e, capitals ? LetterCaseValidator::Upper : LetterCaseValidator::AsTyped);
    return e;
}

// The list only offers suggestions: NoInsert keeps a typed text from being added as a new item on
// Enter. letterCase arrives as an int and is cast without a range check, so pass one of the
// LetterCaseValidator enumerators.
QComboBox* editableList(QWidget* parent, const char* name, int maxLength, int letterCase) {
    auto* c = named(new QComboBox(parent), name);
    // Must come first: lineEdit() is null until the box is editable, and the length limit below
    // goes through it.
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->lineEdit()->setMaxLength(maxLength);
    LetterCaseValidator::install(c, LetterCaseValidator::Case(letterCase));
    return c;
}

// The objectName goes through the constructor here instead of named(). The width is fixed in
// pixels, so a field with more digits needs a larger width from its caller, as Nr_Cere does with
// 100 for 10 digits.
TNumericF* number(QWidget* parent, const char* name, int digits, int decimals = 0, int width = 70) {
    auto* n = new TNumericF(QString::fromLatin1(name), digits, decimals, parent);
    n->setFixedWidth(width);
    return n;
}

// The buddy ties the caption to its field for keyboard mnemonics and screen readers. Leave it out
// for plain words such as "luni" that name no field.
QLabel* label(QWidget* parent, const QString& text, QWidget* buddy = nullptr) {
    auto* l = new QLabel(text, parent);
    if (buddy) l->setBuddy(buddy);
    return l;
}

// A framed label and not a field, so the clerk can read the amount but not type over it. It starts
// at "0", and its width is fixed, so a text wider than 60 pixels would be cut.
QLabel* amount(QWidget* parent, const char* name) {
    auto* l = named(new QLabel(QStringLiteral("0"), parent), name);
    l->setFrameShape(QFrame::StyledPanel);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setFixedWidth(60);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// Placement of the captions in the grids: each keeps its own size and sits against the field on
// its right.
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;

} // namespace

// Makes the controls as children of the window without placing them, so it has to run before
// buildLayout, which takes the pointers from ui_. The member dialog ui_->membru must already
// exist, because the members' panel at the end receives it by reference. Signals are not connected
// here.
void TAddCerereF::buildControls() {
    Ui& u = *ui_;
    // the applicant
    u.cnpSol = named(new TCNPEdit(this), "CNPSol");
    u.subSemn = textEdit(this, "SubSemn", 60);
    u.nrCere = number(this, "Nr_Cere", 10, 0, 100);
    u.newNo = named(new QCheckBox(QStringLiteral("numerotare noua"), this), "NewNo");
    u.dataCereD = named(new DateField(this), "DataCereD");
    u.localit = editableList(this, "Localit", 60, LetterCaseValidator::Upper);
    u.adresa = textEdit(this, "Adresa", 60);
    u.nrMembri = number(this, "NrMembri", 4);
    // Seven digits, the point and two decimals fill those 10 places, as in 9999999.99.
    u.venitTotal = number(this, "VenitTotal", 7, 2, 100); // TVENIT is 10 wide with 2 decimals
    u.l416 = named(new QCheckBox(QStringLiteral("Ajutor social - VMG"), this), "L416");
    u.asf = named(new QCheckBox(QStringLiteral("Ajutor pentru Sustinerea Familiei"), this), "ASF");

    // the aid
    u.lunaDec = named(new QComboBox(this), "LunaDec");
    // Two digits with a leading zero, so month 3 reads "03". The item index is the month less one:
    // "03" is at index 2.
    for (int m = 1; m <= 12; ++m)
        u.lunaDec->addItem(QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')));
    u.anulDec = number(this, "AnulDec", 4, 0, 60);
    u.nrLuni = number(this, "Nr_Luni", 2, 0, 40);
    u.titG = textEdit(this, "TitG", 60);
    u.cnpG = named(new TCNPEdit(this), "CNPG");
    u.furnizor = editableList(this, "Furnizor", 60, LetterCaseValidator::Upper);
    u.codClient = textEdit(this, "CodClient", 20);
    u.pod = textEdit(this, "POD", 20);
    u.statutD = named(new QComboBox(this), "StatutD");
    // The box is not editable, so the status can only be one of these four texts.
    u.statutD->addItems({QStringLiteral("APROBAT"), QStringLiteral("MODIFICAT"), QStringLiteral("INCETAT"),
                         QStringLiteral("RESPINS")});
    // CuModif is a child of this frame, so hiding or disabling the frame takes the check box with
    // it.
    u.cuModifPanel = named(new QFrame(this), "CuModifPanel");
    u.cuModif = named(new QCheckBox(QStringLiteral("cu modificare"), u.cuModifPanel), "CuModif");
    auto* cm = new QHBoxLayout(u.cuModifPanel);
    // Without this the frame's default margins would push the check box out of line with the
    // status list in the same row.
    cm->setContentsMargins(0, 0, 0, 0);
    cm->addWidget(u.cuModif);
    u.motivC = editableList(this, "MotivC", 80, LetterCaseValidator::AsTyped);
    // Made after MotivC because it takes that box as its buddy. It has an objectName of its own,
    // unlike the other captions, so it can be found and changed separately.
    u.motivLabel = named(label(this, QStringLiteral("motivul respingerii"), u.motivC), "MotivLabel");

    // the risk-profile data
    u.stCiv = named(new QComboBox(this), "StCiv");
    // The text is what the clerk sees and the code travels as the item's data: read the choice
    // with currentData() and select one with findData(), not by position.
    for (const CodeText& c : civilStatusCodes())
        u.stCiv->addItem(c.text, c.code);
    u.sitScol = named(new QComboBox(this), "SitScol");
    for (const CodeText& c : schoolingCodes())
        u.sitScol->addItem(c.text, c.code);
    // The items are suggestions and another occupation may be typed, up to 24 characters. A new
    // suggestion should keep within that limit; the longest here, "indemnizatie handicap", has 21.
    u.sitProf = editableList(this, "SitProf", 24, LetterCaseValidator::Lower);
    u.sitProf->addItems({QStringLiteral("salariat"), QStringLiteral("pensionar"), QStringLiteral("somer"),
                         QStringLiteral("student"), QStringLiteral("independent"),
                         QStringLiteral("lucrator agricol"), QStringLiteral("lucrator ocazional"),
                         QStringLiteral("elev"), QStringLiteral("indemnizatie handicap"),
                         QStringLiteral("fara venituri")});
    // the lists open as wide as their longest item; closed they need not be
    for (QComboBox* c : {u.stCiv, u.sitScol, u.sitProf}) {
        // The width hint now follows the 12 characters set on the next line and not the longest
        // item, so a 21-character text does not widen the whole panel. Both calls are needed for
        // this.
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(12);
    }
    u.nrCam = number(this, "NrCam", 2, 0, 40);
    u.asig = named(new QCheckBox(QStringLiteral("Asigurare pentru locuinta"), this), "Asig");
    u.copii14 = number(this, "Copii14", 2, 0, 40);
    // Holds the children above 14, as its caption in buildRiskPanel says, and not those above 18.
    u.copii18 = number(this, "Copii18", 2, 0, 40);

    // the aids granted
    u.cuAjut = named(new QCheckBox(QStringLiteral("Ajutor de incalzire cu Gaz"), this), "CuAjut");
    // Gas and solid fuel are granted with a check box, thermal and electric energy through a
    // button. A plain button keeps no ticked state, so in those two cases only the amount beside
    // it shows the outcome in this panel.
    u.supG = named(new QCheckBox(QStringLiteral("Supliment Gaz"), this), "SupG");
    u.sumaGC = amount(this, "SumaGC");
    u.supL = named(new QCheckBox(QStringLiteral("Supliment Comb.solizi/petrol."), this), "SupL");
    u.sumaLC = amount(this, "SumaLC");
    u.supTB = named(new QPushButton(QStringLiteral("Supliment energie Termica"), this), "SupTB");
    u.sumaTC = amount(this, "SumaTC");
    u.subEB = named(new QPushButton(QStringLiteral("Supliment energie Electrica"), this), "SubEB");
    u.sumaEC = amount(this, "SumaEC");

    u.bitBtn1 = named(new QPushButton(QStringLiteral("&Memoreaza"), this), "BitBtn1");
    u.bitBtn2 = named(new QPushButton(QStringLiteral("&Renunt"), this), "BitBtn2");
    // In a dialog push buttons are auto-default, so Enter pressed in a field could click one of
    // them, for example save a half-filled form. The members' panel's own buttons are not covered
    // by this loop.
    for (QPushButton* b : {u.supTB, u.subEB, u.bitBtn1, u.bitBtn2})
        b->setAutoDefault(false);
    u.bitBtn1->setMinimumSize(130, 32);
    u.bitBtn2->setMinimumSize(130, 32);
    u.cnpSol->setFixedWidth(130);
    u.cnpG->setFixedWidth(130);
    u.lunaDec->setFixedWidth(56);
    u.statutD->setFixedWidth(130);

    // The panel works with the window's one member dialog, passed by reference, so the dialog must
    // exist before this line.
    u.members = new MembersPanel(ctx_, *u.membru, this);
}

namespace {
// Tighter rows than the style's, so that the whole window fits a 1024 x 768 screen.
void compact(QGridLayout* g) {
    // Used by the four group boxes alike. The horizontal spacing is left to the style.
    g->setContentsMargins(8, 4, 8, 4);
    g->setVerticalSpacing(3);
}
} // namespace

// The applicant: code, number and date, name, locality and address, household, other aids.
QGroupBox* TAddCerereF::buildApplicantPanel() {
    Ui& u = *ui_;
    auto* applicant = named(new QGroupBox(QStringLiteral("Date solicitant"), this), "GrupSolicitant");
    auto* g = new QGridLayout(applicant);
    // Captions stand in columns 0 and 2 and fields in 1 and 3, so extra width goes to the fields
    // and is shared equally.
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    compact(g);
    // rows short enough for a 1024 pixels wide screen, read left to right, row after row
    g->addWidget(label(applicant, QStringLiteral("CNP Solicitant"), u.cnpSol), 0, 0, kRight);
    // The control was made as a child of the window; adding it to the group box's layout moves it
    // into the box. With AlignLeft it keeps its own width, while a field added without an
    // alignment, such as Localit, fills its cell.
    g->addWidget(u.cnpSol, 0, 1, Qt::AlignLeft);
    g->addWidget(label(applicant, QStringLiteral("Cererea numarul"), u.nrCere), 0, 2, kRight);
    g->addWidget(u.nrCere, 0, 3, Qt::AlignLeft);
    g->addWidget(u.newNo, 1, 1, Qt::AlignLeft);
    g->addWidget(label(applicant, QStringLiteral("din data"), u.dataCereD), 1, 2, kRight);
    g->addWidget(u.dataCereD, 1, 3, Qt::AlignLeft);
    g->addWidget(label(applicant, QStringLiteral("Nume si prenume Solicitant"), u.subSemn), 2, 0, kRight);
    g->addWidget(u.subSemn, 2, 1, 1, 3);
    g->addWidget(label(applicant, QStringLiteral("Localitatea"), u.localit), 3, 0, kRight);
    g->addWidget(u.localit, 3, 1);
    g->addWidget(label(applicant, QStringLiteral("Adresa"), u.adresa), 3, 2, kRight);
    g->addWidget(u.adresa, 3, 3);
    g->addWidget(label(applicant, QStringLiteral("Numar de membri"), u.nrMembri), 4, 0, kRight);
    g->addWidget(u.nrMembri, 4, 1, Qt::AlignLeft);
    g->addWidget(label(applicant, QStringLiteral("Venit total"), u.venitTotal), 4, 2, kRight);
    g->addWidget(u.venitTotal, 4, 3, Qt::AlignLeft);
    // This row has no parent yet. Its check boxes move into the group box when addLayout attaches
    // the row, so that call must not be dropped.
    auto* r5 = new QHBoxLayout;
    r5->addWidget(u.l416);
    r5->addSpacing(12);
    r5->addWidget(u.asf);
    r5->addStretch();
    g->addLayout(r5, 5, 1, 1, 3);
    return applicant;
}

// The heating aid: first month and period, the gas contract and its holder, the status.
QGroupBox* TAddCerereF::buildAidPanel() {
    Ui& u = *ui_;
    auto* aid = named(new QGroupBox(QStringLiteral("Date ajutor"), this), "GrupAjutor");
    auto* g = new QGridLayout(aid);
    compact(g);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    g->addWidget(label(aid, QStringLiteral("Ajutorul se acorda incepand cu luna"), u.lunaDec), 0, 0, kRight);
    // A row of its own, spanning columns 1 to 3, so that these short fields do not set the widths
    // of the columns used by the rows below.
    auto* r0 = new QHBoxLayout;
    r0->addWidget(u.lunaDec);
    r0->addWidget(label(aid, QStringLiteral("anul"), u.anulDec));
    r0->addWidget(u.anulDec);
    r0->addSpacing(20);
    r0->addWidget(label(aid, QStringLiteral("Pe o perioada de"), u.nrLuni));
    r0->addWidget(u.nrLuni);
    r0->addWidget(label(aid, QStringLiteral("luni")));
    r0->addStretch();
    g->addLayout(r0, 0, 1, 1, 3);
    g->addWidget(label(aid, QStringLiteral("Nume si prenume Titular"), u.titG), 1, 0, kRight);
    g->addWidget(u.titG, 1, 1);
    g->addWidget(label(aid, QStringLiteral("CNP Titular"), u.cnpG), 1, 2, kRight);
    g->addWidget(u.cnpG, 1, 3, Qt::AlignLeft);
    g->addWidget(label(aid, QStringLiteral("Denumire Furnizor"), u.furnizor), 2, 0, kRight);
    g->addWidget(u.furnizor, 2, 1, 1, 3);
    g->addWidget(label(aid, QStringLiteral("Cod furnizor/client"), u.codClient), 3, 0, kRight);
    g->addWidget(u.codClient, 3, 1);
    g->addWidget(label(aid, QStringLiteral("CLC (POD)"), u.pod), 3, 2, kRight);
    g->addWidget(u.pod, 3, 3);
    g->addWidget(label(aid, QStringLiteral("Statut dispozitie"), u.statutD), 4, 0, kRight);
    // The check box frame and the reason share this row. A hidden widget takes no room in a
    // layout, and the reason list has the only stretch, so it gets whatever width is left.
    auto* r4 = new QHBoxLayout;
    r4->addWidget(u.statutD);
    r4->addSpacing(12);
    r4->addWidget(u.cuModifPanel);
    r4->addWidget(u.motivLabel);
    r4->addWidget(u.motivC, 1);
    g->addLayout(r4, 4, 1, 1, 3);
    return aid;
}

// The data of the control by risk profile.
QGroupBox* TAddCerereF::buildRiskPanel() {
    Ui& u = *ui_;
    auto* risk = named(new QGroupBox(QStringLiteral("Date pentru Controlul bazat pe profilul de risc"), this),
                       "GrupProfilRisc");
    auto* g = new QGridLayout(risk);
    compact(g);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    g->addWidget(label(risk, QStringLiteral("Stare civila"), u.stCiv), 0, 0, kRight);
    g->addWidget(u.stCiv, 0, 1);
    g->addWidget(label(risk, QStringLiteral("Situatie scolara"), u.sitScol), 0, 2, kRight);
    g->addWidget(u.sitScol, 0, 3);
    g->addWidget(label(risk, QStringLiteral("Situatie profesionala"), u.sitProf), 1, 0, kRight);
    g->addWidget(u.sitProf, 1, 1);
    g->addWidget(label(risk, QStringLiteral("Numar camere ocupate"), u.nrCam), 1, 2, kRight);
    g->addWidget(u.nrCam, 1, 3, Qt::AlignLeft);
    g->addWidget(label(risk, QStringLiteral("Total copii:")), 2, 0, kRight);
    // "Total copii:" only heads this row and has no field. Each of the two counts carries its own
    // caption inside the row.
    auto* r2 = new QHBoxLayout;
    r2->addWidget(label(risk, QStringLiteral("Cu varsta pana la 14 ani"), u.copii14));
    r2->addWidget(u.copii14);
    r2->addSpacing(20);
    r2->addWidget(label(risk, QStringLiteral("Cu varsta peste 14 ani"), u.copii18));
    r2->addWidget(u.copii18);
    r2->addStretch();
    g->addLayout(r2, 2, 1, 1, 3);
    g->addWidget(u.asig, 3, 1, 1, 3);
    return risk;
}

// The aids granted: the heating aid and the four supplements with their amounts.
QGroupBox* TAddCerereF::buildAidsPanel() {
    Ui& u = *ui_;
    auto* aids = named(new QGroupBox(QStringLiteral("AJUTOARE ACORDATE"), this), "GrupAjutoare");
    // Columns 0 to 2 and 4 to 6 each hold a supplement, its amount and the unit. Column 3 is the
    // gap between the two blocks, and the empty column 7 takes the spare width so that the blocks
    // stay together on the left.
    auto* g = new QGridLayout(aids);
    compact(g);
    g->addWidget(u.cuAjut, 0, 0, 1, 3);
    auto* sub = named(label(aids, QStringLiteral("- Suplimente")), "TitluSuplimente");
    QFont f = sub->font();
    f.setBold(true);
    sub->setFont(f);
    g->addWidget(sub, 1, 0, 1, 7);
    // Makes a new label on each call, because a widget can stand in only one cell.
    auto leiLuna = [&] { return label(aids, QStringLiteral("lei/luna")); };
    g->addWidget(u.supG, 2, 0);
    g->addWidget(u.sumaGC, 2, 1);
    g->addWidget(leiLuna(), 2, 2);
    g->addWidget(u.supL, 2, 4);
    g->addWidget(u.sumaLC, 2, 5);
    g->addWidget(leiLuna(), 2, 6);
    g->addWidget(u.supTB, 3, 0);
    g->addWidget(u.sumaTC, 3, 1);
    g->addWidget(leiLuna(), 3, 2);
    g->addWidget(u.subEB, 3, 4);
    g->addWidget(u.sumaEC, 3, 5);
    g->addWidget(leiLuna(), 3, 6);
    g->setColumnMinimumWidth(3, 30);
    g->setColumnStretch(7, 1);
    return aids;
}

// Needs the controls from buildControls. The panels are built first, then arranged, and the tab
// order is set last.
void TAddCerereF::buildLayout() {
    Ui& u = *ui_;
    QGroupBox* applicant = buildApplicantPanel();
    QGroupBox* aid = buildAidPanel();
    QGroupBox* risk = buildRiskPanel();
    QGroupBox* aids = buildAidsPanel();

    auto* left = new QVBoxLayout;
    left->addWidget(applicant);
    left->addWidget(aid);
    left->addWidget(risk);
    // Takes the spare height when the members' list is taller, so the three boxes stay at their
    // natural height at the top.
    left->addStretch();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(u.bitBtn1);
    buttons->addSpacing(16);
    buttons->addWidget(u.bitBtn2);

    // the aids granted across the whole window below, so that on a 1024 pixels wide screen the
    // members' list beside the applicant's data has room for every column of its rows
    auto* body = new QGridLayout;
    body->addLayout(left, 0, 0);
    u.members->setMinimumWidth(380);
    body->addWidget(u.members, 0, 1);
    body->addWidget(aids, 1, 0, 1, 2);
    // Spare width is shared about 3 to 2: of 1000 pixels the forms get some 600 and the members'
    // list some 400, but the list never less than its minimum of 380.
    body->setColumnStretch(0, 3);
    body->setColumnStretch(1, 2);
    body->setRowStretch(0, 1);

    auto* all = new QVBoxLayout(this);
    // Only the body stretches; the button row keeps its height when the window grows.
    all->addLayout(body, 1);
    all->addLayout(buttons);

    // the reading order
    QList<QWidget*> order;
    // A new control has to be entered here as well, or it keeps a place in the tab order that
    // comes from its creation. The members' panel's buttons are looked up by objectName, so
    // renaming one there means changing it here; otherwise findChild gives null and the chain
    // breaks at that place.
    order << u.cnpSol << u.nrCere << u.newNo << u.dataCereD << u.subSemn << u.localit << u.adresa
          << u.nrMembri << u.venitTotal << u.l416 << u.asf << u.lunaDec << u.anulDec << u.nrLuni << u.titG
          << u.cnpG << u.furnizor << u.codClient << u.pod << u.statutD << u.cuModif << u.motivC << u.stCiv
          << u.sitScol << u.sitProf << u.nrCam << u.asig << u.copii14 << u.copii18 << u.cuAjut << u.supG
          << u.supL << u.supTB << u.subEB << u.members->grid() << u.members->actualizare()
          << u.members->findChild<QPushButton*>(QStringLiteral("BitBtn3"))
          << u.members->findChild<QPushButton*>(QStringLiteral("BitBtn4"))
          << u.members->findChild<QPushButton*>(QStringLiteral("BitBtn5")) << u.bitBtn1 << u.bitBtn2;
    // setTabOrder places the second widget right after the first, so the pairs must be linked from
    // front to back: 0-1, then 1-2, and so on.
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

} // namespace fx
